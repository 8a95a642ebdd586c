// A session manager just big enough to test the program against. It prints
// SESSION_MANAGER=..., lets clients register, and on a line of its input asks the
// session to end ("shutdown") or tells the client to go ("die"); it prints what the
// client says back, one event a line.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs a single poll loop in main over standard input, the local ICE listeners and the accepted
// connection, so nothing here needs locking. libSM calls the callbacks that NewClient installs
// from inside IceProcessMessages, and they report through Say. The protocol connection in client
// is set by NewClient and the transport under it in clientIce by main, so clientIce can be set
// while client is still null. An orderly goodbye clears client first, and clientIce follows when
// the transport fails.
SmsConn client = nullptr;
IceConn clientIce = nullptr;

void Say(const std::string& what) {
  std::printf("%s\n", what.c_str());
  // Output to a pipe is block-buffered, so without the flush a reader waiting for the next event
  // would not see it.
  std::fflush(stdout);
}

// The previous ID a client may bring is ignored: each registration gets a new one, and returning 1
// accepts it.
Status Register(SmsConn conn, SmPointer, char*) {
  SmsRegisterClientReply(conn, SmsGenerateClientID(conn));
  Say("registered");
  return 1;
}

// Permission to interact is granted at once, with no queue of clients waiting for their turn.
void InteractRequest(SmsConn conn, SmPointer, int) {
  Say("interact-request");
  SmsInteract(conn);
}

void InteractDone(SmsConn, SmPointer, Bool cancel) {
  Say(cancel ? "interact-done cancel" : "interact-done");
}

// A save the client asks for itself is ignored; saves start only from "shutdown" on the input.
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

// Only reported: the client is not told to go until "die" comes on the input.
void SaveYourselfDone(SmsConn, SmPointer, Bool success) {
  Say(success ? "save-done" : "save-failed");
}

void CloseConnection(SmsConn conn, SmPointer, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  Say("closed");
  SmsCleanUp(conn);
  client = nullptr;
}

// The callback owns the array and each property in it, so both are freed once the line is printed.
// A property P with the values "a" and "b" prints "property P a b".
void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
  for (int i = 0; i < count; ++i) {
    std::string line = "property ";
    line += props[i]->name;
    for (int v = 0; v < props[i]->num_vals; ++v) {
      line += ' ';
      // Values are counted bytes with no terminating zero to rely on, hence the explicit length.
      line.append(static_cast<const char*>(props[i]->vals[v].value),
                  static_cast<std::size_t>(props[i]->vals[v].length));
    }
    Say(line);
    SmFreeProperty(props[i]);
  }
  std::free(props);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}

// No property is ever stored, so the answer is an empty list.
void GetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

// The mask has to name the same callbacks that are filled in below it. Returning 1 accepts the
// client, and commands from the input go to the latest one accepted.
Status NewClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**) {
  client = conn;
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfDoneProcMask |
          SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
          SmsGetPropertiesProcMask;
  cb->register_client.callback = Register;
  cb->interact_request.callback = InteractRequest;
  cb->interact_done.callback = InteractDone;
  cb->save_yourself_request.callback = SaveYourselfRequest;
  cb->save_yourself_done.callback = SaveYourselfDone;
  cb->close_connection.callback = CloseConnection;
  cb->set_properties.callback = SetProperties;
  cb->delete_properties.callback = DeleteProperties;
  cb->get_properties.callback = GetProperties;
  return 1;
}

Bool AnyHost(char*) { return True; }

void IgnoreIoError(IceConn) {}  // a client that goes away is no reason to stop

}  // namespace

int main() {
  IceSetIOErrorHandler(IgnoreIoError);
  char error[256] = {};
  if (!SmsInitialize("flonkie-tests", "1.0", NewClient, nullptr, AnyHost, sizeof(error), error)) {
    std::fprintf(stderr, "SmsInitialize: %s\n", error);
    return 1;
  }
  int count = 0;
  IceListenObj* listeners = nullptr;
  if (!IceListenForConnections(&count, &listeners, sizeof(error), error)) {
    std::fprintf(stderr, "IceListenForConnections: %s\n", error);
    return 1;
  }
  std::vector<IceListenObj> local;
  for (int i = 0; i < count; ++i) {
    // Host-based acceptance lets a client connect without authentication data.
    IceSetHostBasedAuthProc(listeners[i], AnyHost);
    char* id = IceGetListenConnectionString(listeners[i]);
    // Only local transports are kept: the others are neither announced nor polled.
    if (std::strncmp(id, "local/", 6) == 0 || std::strncmp(id, "unix/", 5) == 0)
      local.push_back(listeners[i]);
    std::free(id);
  }
  char* ids = IceComposeNetworkIdList(static_cast<int>(local.size()), local.data());
  // The listeners are already open here, so a client may be started as soon as this line is read.
  Say(std::string("SESSION_MANAGER=") + ids);

  std::string input;
  for (;;) {
    // Rebuilt every round in a fixed order the code below indexes by: input first, then the
    // listeners, then the client if there is one. With two listeners these are slots 0, 1 and 2,
    // and 3.
    std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
    for (IceListenObj l : local) fds.push_back({IceGetListenConnectionNumber(l), POLLIN, 0});
    if (clientIce) fds.push_back({IceConnectionNumber(clientIce), POLLIN, 0});
    poll(fds.data(), fds.size(), -1);
    if (fds[0].revents) {
      char buffer[256];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof(buffer));
      // End of input ends the program, so closing the pipe is enough to stop it.
      if (n <= 0) return 0;
      input.append(buffer, static_cast<std::size_t>(n));
      // A read may hold several commands or part of one; an unfinished line stays in input until
      // its newline arrives.
      for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
        const std::string command = input.substr(0, end);
        input.erase(0, end + 1);
        // A command that comes before there is a client is dropped, not kept for later.
        if (!client) continue;
        if (command == "shutdown")
          SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
        if (command == "die") SmsDie(client);
        IceFlush(clientIce);
      }
    }
    for (std::size_t i = 0; i < local.size(); ++i) {
      if (!fds[i + 1].revents) continue;
      IceAcceptStatus status;
      IceConn conn = IceAcceptConnection(local[i], &status);
      if (!conn) continue;
      // IceAcceptConnection returns before the handshake is over, so messages are processed until
      // the status is no longer pending.
      while (IceConnectionStatus(conn) == IceConnectPending) {
        pollfd wait{IceConnectionNumber(conn), POLLIN, 0};
        poll(&wait, 1, 5000);
        if (IceProcessMessages(conn, nullptr, nullptr) == IceProcessMessagesIOError) break;
      }
      if (IceConnectionStatus(conn) == IceConnectAccepted)
        clientIce = conn;
      else
        IceCloseConnection(conn);
    }
    // clientIce may have been accepted in this very round, after fds was built; comparing
    // descriptors keeps another slot's events from being taken for its own.
    if (clientIce && fds.back().fd == IceConnectionNumber(clientIce) && fds.back().revents) {
      if (IceProcessMessages(clientIce, nullptr, nullptr) == IceProcessMessagesIOError) {
        // CloseConnection has already printed this and cleared client if the client said goodbye,
        // so "closed" comes once either way.
        if (client) Say("closed");
        client = nullptr;
        // The other end is gone, so closing must not wait for it to agree.
        IceSetShutdownNegotiation(clientIce, False);
        IceCloseConnection(clientIce);
        clientIce = nullptr;
      }
    }
  }
}
