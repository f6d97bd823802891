// The floor for a one-frame command: a QCoreApplication that opens the line,
// writes the frame with the same prescribed waits the program keeps, and
// closes it. Nothing else: no settings, no address book, no messages.
//
//     bench_floor_switch DEVICE BAUD HEX
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>

#include "link/timing.h"

namespace {
void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

speed_t speedFor(int baud)
{
    return baud == 9600 ? B9600 : baud == 19200 ? B19200 : baud == 38400 ? B38400 : baud == 57600 ? B57600 : B115200;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const int fd = ::open(argv[1], O_RDWR | O_NOCTTY);
    if (fd < 0)
        return 1;
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, speedFor(atoi(argv[2])));
    cfsetospeed(&tio, speedFor(atoi(argv[2])));
    tcsetattr(fd, TCSANOW, &tio);
    pause(timing::kOpenSettleMs);
    const QByteArray frame = QByteArray::fromHex(argv[3]);
    pause(timing::kFramePauseMs);
    if (::write(fd, frame.constData(), frame.size()) != frame.size())
        return 1;
    pause(timing::kFramePauseMs);
    pause(timing::kCloseLeadMs);
    ::close(fd);
    pause(timing::kCloseSettleMs);
    return 0;
}
