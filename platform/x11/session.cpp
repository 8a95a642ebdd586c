#include "platform/x11/session.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/environment.h"
#include "platform/program.h"
#include "platform/x11/window.h"
#include "platform/x11/x11_widgetset.h"

namespace {

// Those whose default is to end the process, besides the real-time ones.
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

int signalPipe[2] = {-1, -1};
SmcConn session = nullptr;
bool mayInteract = false;

// Whether an ending signal came. The loop may be stuck where it cannot hear the pipe
// (in Xlib, on a stopped server): a second one, or the alarm two seconds after the
// first (itself an ending signal), ends the process at once, and what it held goes
// with it.
volatile sig_atomic_t endingSignalCame = 0;
constexpr unsigned kAnswerSeconds = 2;

void OnSignal(int) {
  if (endingSignalCame) _exit(1);
  endingSignalCame = 1;
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
  alarm(kAnswerSeconds);
  errno = saved;
}

void SignalArrived(int fd, void*) {
  char buffer[16];
  while (read(fd, buffer, sizeof(buffer)) > 0) {
  }
  Halt(1);
}

void EndFromLoop(void*) { Halt(1); }

void Refuse(SmcConn conn, SmPointer) {
  SmcInteractDone(conn, True);  // cancels the shutdown
  SmcSaveYourselfDone(conn, True);
}

// From the loop, not from inside the session manager's message: asking may open a box.
void AskEndSession(void* data) {
  auto conn = static_cast<SmcConn>(data);
  FormWindow* main = X11().MainForm();
  const bool may = !main || main->QueryEndSession();
  if (!may && mayInteract && SmcInteractRequest(conn, SmDialogNormal, Refuse, nullptr)) return;
  SmcSaveYourselfDone(conn, True);
}

void SaveYourself(SmcConn conn, SmPointer, int, Bool shutdown, int interactStyle, Bool) {
  if (!shutdown) {
    SmcSaveYourselfDone(conn, True);  // nothing to save
    return;
  }
  mayInteract = interactStyle != SmInteractStyleNone;
  Fl::add_timeout(0.0, AskEndSession, conn);
}

void Die(SmcConn, SmPointer) { Fl::add_timeout(0.0, EndFromLoop); }
void SaveComplete(SmcConn, SmPointer) {}
void ShutdownCancelled(SmcConn, SmPointer) {}

void IceIoError(IceConn) {}  // instead of libICE's, which exits; the reader drops it

void IceMessages(int fd, void* data) {
  if (IceProcessMessages(static_cast<IceConn>(data), nullptr, nullptr) ==
      IceProcessMessagesIOError) {
    Fl::remove_fd(fd);
    SmcCloseConnection(session, 0, nullptr);
    session = nullptr;
  }
}

void SetProperties(SmcConn conn) {
  std::string exe = X11().ModuleFileName();
  std::string user = std::to_string(getuid());
  char never = SmRestartNever;  // autostart brings it back, not the session
  SmPropValue exeValue{static_cast<int>(exe.size()), exe.data()};
  SmPropValue userValue{static_cast<int>(user.size()), user.data()};
  SmPropValue hintValue{1, &never};
  char program[] = SmProgram, clone[] = SmCloneCommand, restart[] = SmRestartCommand,
       userId[] = SmUserID, hint[] = SmRestartStyleHint;
  char array[] = SmLISTofARRAY8, card8[] = SmCARD8, array8[] = SmARRAY8;
  SmProp props[] = {{program, array8, 1, &exeValue},
                    {clone, array, 1, &exeValue},
                    {restart, array, 1, &exeValue},
                    {userId, array8, 1, &userValue},
                    {hint, card8, 1, &hintValue}};
  SmProp* list[] = {&props[0], &props[1], &props[2], &props[3], &props[4]};
  SmcSetProperties(conn, 5, list);
}

// libSM's open waits for the manager's answer with no time limit, and a manager that
// takes the connection and never answers must not hold the mascot. So it is asked on a
// thread of its own, which alone uses libSM meanwhile, and given up on after a while; a
// thread still waiting then closes what it gets, if it ever gets an answer.
constexpr double kAskSeconds = 1.5;

struct Asking {
  std::mutex Lock;
  SmcConn Answer = nullptr;
  bool Answered = false;
  bool GivenUp = false;
  int Done[2] = {-1, -1};  // written once the answer is in
};
std::shared_ptr<Asking> asking;

void Ask(const std::shared_ptr<Asking>& ask) {
  SmcCallbacks callbacks{};
  callbacks.save_yourself.callback = SaveYourself;
  callbacks.die.callback = Die;
  callbacks.save_complete.callback = SaveComplete;
  callbacks.shutdown_cancelled.callback = ShutdownCancelled;
  char* clientId = nullptr;
  char error[256] = {};
  SmcConn conn = SmcOpenConnection(nullptr, nullptr, SmProtoMajor, SmProtoMinor,
                                   SmcSaveYourselfProcMask | SmcDieProcMask |
                                       SmcSaveCompleteProcMask | SmcShutdownCancelledProcMask,
                                   &callbacks, nullptr, &clientId, sizeof(error), error);
  std::free(clientId);
  const std::lock_guard hold(ask->Lock);
  if (ask->GivenUp) {
    if (conn) SmcCloseConnection(conn, 0, nullptr);
  } else {
    ask->Answer = conn;
    ask->Answered = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(ask->Done[1], &byte, 1);
  }
  close(ask->Done[1]);
}

void GiveUp(void*) {
  {
    const std::lock_guard hold(asking->Lock);
    if (asking->Answered) return;  // the answer is read next
    asking->GivenUp = true;
  }
  Fl::remove_fd(asking->Done[0]);
  close(asking->Done[0]);
  asking.reset();
  std::fprintf(stderr, "flonkie: the session manager did not answer; going on without it\n");
}

void Answered(int fd, void*) {
  Fl::remove_fd(fd);
  Fl::remove_timeout(GiveUp);
  close(fd);
  {
    const std::lock_guard hold(asking->Lock);
    session = asking->Answer;
  }
  asking.reset();
  if (!session) return;  // no session manager to talk to: nothing to do
  SetProperties(session);
  IceConn ice = SmcGetIceConnection(session);
  fcntl(IceConnectionNumber(ice), F_SETFD, FD_CLOEXEC);
  Fl::add_fd(IceConnectionNumber(ice), FL_READ, IceMessages, ice);
}

}  // namespace

void InstallEndingSignals() {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : kIgnoredSignals) sigaction(sig, &ignore, nullptr);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int sig : kEndingSignals) sigaction(sig, &action, nullptr);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &action, nullptr);
  Fl::add_fd(signalPipe[0], FL_READ, SignalArrived);
}

sigset_t ChangedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kIgnoredSignals) sigaddset(&set, sig);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}

void StartSessionClient() {
  static bool asked = false;
  const char* manager = EnvironmentValue("SESSION_MANAGER");
  if (asked || !manager || !*manager) return;
  asked = true;
  auto ask = std::make_shared<Asking>();
  if (pipe2(ask->Done, O_CLOEXEC | O_NONBLOCK) != 0) return;
  IceSetIOErrorHandler(IceIoError);
  asking = ask;
  // Signals are the main thread's to hear.
  sigset_t all, kept;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &kept);
  std::thread(Ask, ask).detach();
  pthread_sigmask(SIG_SETMASK, &kept, nullptr);
  Fl::add_fd(ask->Done[0], FL_READ, Answered);
  Fl::add_timeout(kAskSeconds, GiveUp);
}

void EndSessionClient() {
  if (asking) {
    const std::lock_guard hold(asking->Lock);
    asking->GivenUp = true;
  }
  if (!session) return;
  SmcCloseConnection(session, 0, nullptr);
  session = nullptr;
}
