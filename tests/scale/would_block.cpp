// Runs a command with its standard output a non-blocking pipe that has room
// for exactly ROOM more bytes and that nobody reads until the command has
// ended: a write that fits is taken, the first that does not fit fails with
// EAGAIN (or, longer than the pipe's atomic size, is cut to what fits), and
// so does every later one that does not fit. Then writes what the command
// wrote to its own standard output and exits with the command's status
// (128 + N after signal N, 125 when the pipe cannot be set up).
// Usage: would_block ROOM COMMAND [ARG...]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int setUpFailed = 125;

int refuse(const char* what) {
  std::perror(what);
  return setUpFailed;
}

bool writeAll(int descriptor, const char* bytes, std::size_t size) {
  while (size != 0) {
    const ssize_t written = ::write(descriptor, bytes, size);
    if (written < 0 && errno != EINTR) {
      return false;
    }
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
    }
  }
  return true;
}

// Makes the pipe one page large and fills it but for `room` bytes; returns
// how many bytes it wrote, or -1.
long fillPipe(const int (&ends)[2], long room) {
  if (::fcntl(ends[1], F_SETPIPE_SZ, 4096) < 0) {
    return -1;
  }
  const long size = ::fcntl(ends[1], F_GETPIPE_SZ);
  if (size < room) {
    return -1;
  }
  const std::string filler(static_cast<std::size_t>(size - room), '.');
  const bool filled = writeAll(ends[1], filler.data(), filler.size()) &&
                      ::fcntl(ends[1], F_SETFL, O_NONBLOCK) == 0;
  return filled ? size - room : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("Usage: would_block ROOM COMMAND [ARG...]\n", stderr);
    return setUpFailed;
  }
  const long room = std::strtol(argv[1], nullptr, 10);
  int ends[2] = {-1, -1};
  if (::pipe(ends) != 0) {
    return refuse("pipe");
  }
  const long filler = fillPipe(ends, room);
  if (filler < 0) {
    return refuse("filling the pipe");
  }
  const auto filled = static_cast<std::size_t>(filler);
  const pid_t child = ::fork();
  if (child < 0) {
    return refuse("fork");
  }
  if (child == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
    ::execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    std::_Exit(setUpFailed);
  }
  ::close(ends[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::vector<char> written;
  char piece[4096];
  for (ssize_t got = 0; (got = ::read(ends[0], piece, sizeof piece)) != 0;) {
    if (got > 0) {
      written.insert(written.end(), piece, piece + got);
    } else if (errno != EINTR) {
      return refuse("read");
    }
  }
  if (written.size() < filled ||
      !writeAll(STDOUT_FILENO, written.data() + filled,
                written.size() - filled)) {
    return refuse("the command's output");
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
