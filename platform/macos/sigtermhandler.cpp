#include "platform/macos/sigtermhandler.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

std::atomic<qint64> SigTermHandler::processID{0};

namespace {

// Filled in by the constructor, read by the handler: plain bytes of fixed
// size, so the handler neither allocates nor takes a lock.
constexpr std::size_t MaxPath = 4096;
struct Prepared
{
    char path[MaxPath];     // absolute path of the executable
    char fileName[MaxPath]; // its file name, argument 0 of the clean-up run
    char executeLine[MaxPath + 32];
};
Prepared g_prepared;
std::atomic<bool> g_ready{false};

void copyBounded(char* target, std::size_t size, const QByteArray& text)
{
    const std::size_t length = std::min<std::size_t>(std::size_t(text.size()), size - 1);
    std::memcpy(target, text.constData(), length);
    target[length] = '\0';
}

void writeText(const char* text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        left -= std::size_t(written);
    }
}

void writeLine(const char* text)
{
    writeText(text);
    writeText("\n");
}

// Decimal text of a number, into a buffer of the caller.
const char* decimal(long long value, char (&buffer)[24])
{
    char* end = buffer + sizeof buffer - 1;
    *end = '\0';
    char* at = end;
    const bool negative = value < 0;
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--at = '-';
    return at;
}

} // namespace

SigTermHandler::SigTermHandler()
{
    const QString path = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    g_ready = false;
    copyBounded(g_prepared.path, sizeof g_prepared.path, path.toLatin1());
    copyBounded(g_prepared.fileName, sizeof g_prepared.fileName, QFileInfo(path).fileName().toLatin1());
    copyBounded(g_prepared.executeLine, sizeof g_prepared.executeLine,
                "Execute " + path.toLatin1() + " --cleanup");
    g_ready = true;
    for (int signal : {SIGINT, SIGTERM, SIGABRT, SIGQUIT})
        std::signal(signal, &SigTermHandler::gracefullyExit);
}

void SigTermHandler::onOpenVpnStarted(QProcess* process)
{
    processID = process ? process->processId() : 0;
}

void SigTermHandler::onOpenVpnFailedToStart()
{
    processID = 0;
}

void SigTermHandler::onOpenVpnTerminated()
{
    processID = 0;
}

void SigTermHandler::gracefullyExit(int)
{
    const int savedErrno = errno;
    writeLine("Exiting gracefully...");
    const qint64 openVpn = processID;
    if (openVpn != 0) {
        writeLine("Kill VPN process");
        ::kill(static_cast<pid_t>(openVpn), SIGKILL);
    }
    if (g_ready && g_prepared.path[0] != '\0' && ::access(g_prepared.path, F_OK) == 0) {
        writeLine(g_prepared.executeLine);
        // The signal being handled is blocked here, and a blocked signal
        // stays blocked across exec: the clean-up run must be stoppable.
        sigset_t fatal;
        sigemptyset(&fatal);
        for (int fatalSignal : {SIGINT, SIGTERM, SIGABRT, SIGQUIT})
            sigaddset(&fatal, fatalSignal);
        ::sigprocmask(SIG_UNBLOCK, &fatal, nullptr);
        ::execl(g_prepared.path, g_prepared.fileName, "--cleanup", static_cast<char*>(nullptr));
        errno = savedErrno;
        return; // the interrupted code goes on
    }
    char number[24];
    writeLine("Error: exact path of Halvoren unknown.");
    writeText("Try to kill itself ");
    writeLine(decimal(::getpid(), number));
    ::kill(::getpid(), SIGKILL);
    writeText("Kill Error: ");
    writeLine(decimal(errno, number));
    errno = savedErrno;
}
