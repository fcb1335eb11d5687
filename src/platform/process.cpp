#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

extern char** environ;

namespace vexo {

namespace {

long long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

/// Waits for the child up to `deadline`, then kills it; kills it at once
/// when `kill` is set.  Answers its exit status, -1 when it did not exit by
/// itself; `killed` tells a kill at the deadline.
int Reap(pid_t pid, bool kill, long long deadline, bool& killed) {
  if (kill) ::kill(pid, SIGKILL);
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, kill ? 0 : WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (done == 0) {
      if (NowMs() >= deadline) {
        killed = true;
        kill = true;
        ::kill(pid, SIGKILL);
      } else {
        timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
      }
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Starts `argv` with its standard input and output on `childIn` and
/// `childOut`, standard error on /dev/null; 0 or the error number.
int Spawn(const std::vector<std::string>& argv, int childIn, int childOut, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childIn, 0);
  posix_spawn_file_actions_adddup2(&actions, childOut, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> words(argv);
  std::vector<char*> args;
  args.reserve(words.size() + 1);
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  int spawned = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return spawned;
}

/// Feeds `input` to the child and takes its output until it closes it, the
/// cap is passed or the deadline comes.  Leaves `fromChild` open when the
/// child is still writing.
void Exchange(UniqueFd& toChild, UniqueFd& fromChild, std::string_view input, long long deadline, size_t outputCap,
              ProgramResult& result) {
  size_t sent = 0;
  if (input.empty()) toChild.Reset();
  char buf[65536];
  while (fromChild) {
    long long left = deadline - NowMs();
    if (left <= 0) {
      result.timedOut = true;
      return;
    }
    pollfd fds[2] = {{fromChild.Get(), POLLIN, 0}, {toChild ? toChild.Get() : -1, POLLOUT, 0}};
    int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
    if (n < 0 && errno != EINTR) return;
    if (n <= 0) continue;
    if (toChild && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = ::send(toChild.Get(), input.data() + sent, input.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w > 0) sent += static_cast<size_t>(w);
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || sent == input.size()) toChild.Reset();
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t r = ::read(fromChild.Get(), buf, sizeof buf);
      if (r > 0) {
        size_t room = outputCap - result.output.size();
        result.output.append(buf, std::min(static_cast<size_t>(r), room));
        if (static_cast<size_t>(r) > room) {
          result.cut = true;
          return;
        }
      } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
        fromChild.Reset();
      }
    }
  }
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, std::string_view input, int timeoutMs,
                         size_t outputCap) {
  ProgramResult result;
  if (argv.empty()) {
    result.why = "no program";
    return result;
  }
  // A socket pair for the child's input: written with MSG_NOSIGNAL, a child
  // that ends without reading it raises no SIGPIPE here.
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    result.why = std::strerror(errno);
    for (int fd : {in[0], in[1], out[0], out[1]}) {
      if (fd >= 0) ::close(fd);
    }
    return result;
  }
  UniqueFd toChild(in[0]), childIn(in[1]), fromChild(out[0]), childOut(out[1]);
  pid_t pid = 0;
  int spawned = Spawn(argv, childIn.Get(), childOut.Get(), pid);
  childIn.Reset();
  childOut.Reset();
  if (spawned != 0) {
    result.why = std::strerror(spawned);
    return result;
  }
  result.started = true;
  ::fcntl(toChild.Get(), F_SETFL, O_NONBLOCK);
  ::fcntl(fromChild.Get(), F_SETFL, O_NONBLOCK);
  const long long deadline = NowMs() + timeoutMs;
  Exchange(toChild, fromChild, input, deadline, outputCap, result);
  const bool kill = result.timedOut || result.cut || fromChild;
  toChild.Reset();
  fromChild.Reset();
  bool killed = false;
  result.status = Reap(pid, kill, deadline, killed);
  if (killed) result.timedOut = true;
  if (result.timedOut) {
    result.why = "it ran past its time limit of " + std::to_string(timeoutMs / 1000) + " s";
  } else if (result.cut) {
    result.why = "its output passed " + std::to_string(outputCap) + " bytes";
  } else if (result.status != 0) {
    result.why =
        result.status < 0 ? "it was ended by a signal" : "it ended with status " + std::to_string(result.status);
  }
  return result;
}

}  // namespace vexo
