// The floor for starting and ending a command-line Qt program: a
// QCoreApplication that prints a line and exits.
#include <cstdio>

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::puts("usage: bench_floor_start");
    return 0;
}
