#include "secretinput.h"

#include <cstdio>
#include <string>

#if defined(Q_OS_UNIX)
#include <termios.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#endif

namespace lumo::cli {

namespace {
// Turns the terminal's echo off for its lifetime; does nothing when the input is no terminal.
class NoEcho {
public:
    NoEcho()
    {
#if defined(Q_OS_UNIX)
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &m_saved) == 0) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
#elif defined(Q_OS_WIN)
        m_handle = ::GetStdHandle(STD_INPUT_HANDLE);
        if (::_isatty(::_fileno(stdin)) && ::GetConsoleMode(m_handle, &m_saved))
            m_active = ::SetConsoleMode(m_handle, m_saved & ~DWORD(ENABLE_ECHO_INPUT)) != 0;
#endif
    }
    ~NoEcho()
    {
        if (!m_active)
            return;
#if defined(Q_OS_UNIX)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
#elif defined(Q_OS_WIN)
        ::SetConsoleMode(m_handle, m_saved);
#endif
        std::fputc('\n', stderr); // the Enter that was not echoed
    }
    NoEcho(const NoEcho &) = delete;
    NoEcho &operator=(const NoEcho &) = delete;
    bool active() const
    {
        return m_active;
    }

private:
    bool m_active = false;
#if defined(Q_OS_UNIX)
    termios m_saved{};
#elif defined(Q_OS_WIN)
    HANDLE m_handle = nullptr;
    DWORD m_saved = 0;
#endif
};

std::optional<std::string> lineOfInput()
{
    std::string line;
    bool any = false;
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(char(c));
    }
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}
} // namespace

bool inputIsTerminal()
{
#if defined(Q_OS_UNIX)
    return ::isatty(STDIN_FILENO);
#elif defined(Q_OS_WIN)
    return ::_isatty(::_fileno(stdin));
#else
    return false;
#endif
}

std::optional<QString> readLine()
{
    const auto line = lineOfInput();
    if (!line)
        return std::nullopt;
    return QString::fromLocal8Bit(*line);
}

std::optional<QString> readSecretLine(const QString &prompt)
{
    if (inputIsTerminal()) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
    std::optional<std::string> line;
    {
        NoEcho quiet;
        line = lineOfInput();
    }
    if (!line)
        return std::nullopt;
    return QString::fromLocal8Bit(*line);
}

} // namespace lumo::cli
