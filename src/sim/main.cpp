// captionsim: a simulated caption machine on a pseudo-terminal.
#include <cstdio>

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::fprintf(stderr, "captionsim: not built yet\n");
    return 1;
}
