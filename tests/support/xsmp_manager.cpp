// SPDX-License-Identifier: GPL-3.0-or-later
// A minimal X session manager for end-to-end tests: one client at a time, driven by
// commands on standard input, reporting what the client does on standard output.
//
//   prints "SESSION_MANAGER=<address>" once listening (local connections only), then
//   "registered", "interact-request", "interact-done cancel=N", "save-done success=N",
//   "closed" as they happen.
//   commands: "save any" or "save none" (a shutdown save with that interaction style),
//   "cancel" (the shutdown is cancelled), "die", "quit".
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Set by newClient, and cleared by closeConnection or by main when the connection breaks. While it
// is null, every command except "quit" is answered with "no-client".
SmsConn client = nullptr;
// The connections main polls. closeConnection erases from this list while main is still processing
// messages, so main walks a copy.
std::vector<IceConn> connections;

void say(const char *Text)
{
    std::printf("%s\n", Text);
    // Standard output to a pipe is fully buffered, so without the flush the driving test would
    // wait for a line that is still in memory.
    std::fflush(stdout);
}

// Only this machine's local transport.
Bool localOnly(char *Host)
{
    // A null host is refused, and so is any transport prefix other than these two.
    return Host && (std::strncmp(Host, "local/", 6) == 0 || std::strncmp(Host, "unix/", 5) == 0);
}

// Accepts any previous ID and always hands out a fresh one, so a restarted client is never told
// that its old ID is unknown.
Status registerClient(SmsConn Conn, SmPointer, char *Previous)
{
    char *Id = SmsGenerateClientID(Conn);
    static char Fallback[] = "1kestrun-test-client";
    SmsRegisterClientReply(Conn, Id ? Id : Fallback);
    // Only a generated ID is heap memory. The fallback is a static array and must not reach free.
    if (Id)
        std::free(Id);
    if (Previous)
        std::free(Previous);
    say("registered");
    return 1;
}

void interactRequest(SmsConn Conn, SmPointer, int)
{
    say("interact-request");
    // Permission is granted at once: with a single client there is nobody to queue behind.
    SmsInteract(Conn);
}

// Only reports the answer. A client that asks to cancel gets no reply until the driver sends
// "cancel".
void interactDone(SmsConn, SmPointer, Bool Cancel)
{
    std::printf("interact-done cancel=%d\n", Cancel ? 1 : 0);
    std::fflush(stdout);
}

// Saves asked for by the client are ignored, but the callback has to exist because SMlib calls
// through the pointer set in newClient.
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

// Phase 2 normally waits until the other clients have finished phase 1; here there are none, so it
// starts at once.
void phase2Request(SmsConn Conn, SmPointer)
{
    SmsSaveYourselfPhase2(Conn);
}

// Nothing follows by itself after a save: the driver chooses between "die" and "cancel".
void saveYourselfDone(SmsConn, SmPointer, Bool Success)
{
    std::printf("save-done success=%d\n", Success ? 1 : 0);
    std::fflush(stdout);
}

void closeConnection(SmsConn Conn, SmPointer, int Count, char **Reasons)
{
    SmFreeReasons(Count, Reasons);
    // The ICE connection must be fetched before SmsCleanUp frees the session object that leads to
    // it.
    IceConn Ice = SmsGetIceConnection(Conn);
    SmsCleanUp(Conn);
    // Without negotiation IceCloseConnection closes at once instead of asking the peer first.
    IceSetShutdownNegotiation(Ice, False);
    IceCloseConnection(Ice);
    for (auto It = connections.begin(); It != connections.end(); ++It)
        if (*It == Ice) {
            connections.erase(It);
            break;
        }
    client = nullptr;
    say("closed");
}

// The callback owns both the properties and the array holding them, so each property is freed
// before the array. Nothing is kept, which is why getProperties returns an empty set.
void setProperties(SmsConn, SmPointer, int Count, SmProp **Props)
{
    for (int I = 0; I < Count; ++I)
        SmFreeProperty(Props[I]);
    std::free(Props);
}

void deleteProperties(SmsConn, SmPointer, int Count, char **Names)
{
    for (int I = 0; I < Count; ++I)
        std::free(Names[I]);
    std::free(Names);
}

void getProperties(SmsConn Conn, SmPointer)
{
    SmsReturnProperties(Conn, 0, nullptr);
}

// SMlib calls this when a client opens the session protocol. Each callback needs its bit in the
// mask as well as its pointer, and a nonzero result accepts the client.
Status newClient(SmsConn Conn, SmPointer, unsigned long *Mask, SmsCallbacks *Callbacks, char **)
{
    client = Conn;
    std::memset(Callbacks, 0, sizeof *Callbacks);
    Callbacks->register_client.callback = registerClient;
    Callbacks->interact_request.callback = interactRequest;
    Callbacks->interact_done.callback = interactDone;
    Callbacks->save_yourself_request.callback = saveYourselfRequest;
    Callbacks->save_yourself_phase2_request.callback = phase2Request;
    Callbacks->save_yourself_done.callback = saveYourselfDone;
    Callbacks->close_connection.callback = closeConnection;
    Callbacks->set_properties.callback = setProperties;
    Callbacks->delete_properties.callback = deleteProperties;
    Callbacks->get_properties.callback = getProperties;
    *Mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    return 1;
}

// Returns false only for "quit", which is tested before the client check so that the manager can
// be ended with nobody connected.
bool command(const std::string &Line)
{
    if (Line == "quit")
        return false;
    if (!client) {
        say("no-client");
        return true;
    }
    if (Line == "save any" || Line == "save none")
        SmsSaveYourself(client, SmSaveBoth, True, Line == "save any" ? SmInteractStyleAny : SmInteractStyleNone,
                        False);
    else if (Line == "cancel")
        SmsShutdownCancelled(client);
    else if (Line == "die")
        SmsDie(client);
    else
        say("unknown-command");
    return true;
}

// Returning lets IceProcessMessages report the I/O error to main, which then drops the connection.
void ignoreIoError(IceConn) {}

} // namespace

int main()
{
    // A client that goes away is reported as closed; ICE's default handler would exit.
    IceSetIOErrorHandler(ignoreIoError);
    char Error[256] = "";
    if (!SmsInitialize(const_cast<char *>("kestrun-test"), const_cast<char *>("1"), newClient, nullptr, localOnly,
                       sizeof Error, Error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", Error);
        return 1;
    }
    int Count = 0;
    IceListenObj *Listen = nullptr;
    if (!IceListenForConnections(&Count, &Listen, sizeof Error, Error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", Error);
        return 1;
    }
    std::string Address;
    for (int I = 0; I < Count; ++I) {
        // This check guards the ICE connection itself; the one given to SmsInitialize guards the
        // session protocol on top of it.
        IceSetHostBasedAuthProc(Listen[I], localOnly);
        char *Id = IceGetListenConnectionString(Listen[I]);
        if (Id && std::strncmp(Id, "local/", 6) == 0)
            Address = Id;
        std::free(Id);
    }
    if (Address.empty()) {
        std::fprintf(stderr, "no local transport\n");
        return 1;
    }
    std::printf("SESSION_MANAGER=%s\n", Address.c_str());
    std::fflush(stdout);

    std::string Pending;
    for (;;) {
        std::vector<pollfd> Fds;
        Fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (int I = 0; I < Count; ++I)
            Fds.push_back({IceGetListenConnectionNumber(Listen[I]), POLLIN, 0});
        // The descriptors are laid out as standard input, then Count listeners, then these
        // connections. The copy keeps the indexes matching when connections are added or erased
        // during the pass.
        const std::vector<IceConn> Polled = connections;
        for (IceConn C : Polled)
            Fds.push_back({IceConnectionNumber(C), POLLIN, 0});
        if (poll(Fds.data(), Fds.size(), -1) < 0)
            continue;
        // A closed pipe may raise only POLLHUP; read then returns 0 and the manager ends as if
        // told to quit.
        if (Fds[0].revents & (POLLIN | POLLHUP)) {
            char Buffer[256];
            const ssize_t N = read(STDIN_FILENO, Buffer, sizeof Buffer);
            if (N <= 0)
                break;
            Pending.append(Buffer, size_t(N));
            bool Go = true;
            // One read may bring several commands or part of one. "save any\ndi" runs the save and
            // keeps "di" until the rest arrives.
            for (size_t End; Go && (End = Pending.find('\n')) != std::string::npos;) {
                Go = command(Pending.substr(0, End));
                Pending.erase(0, End + 1);
            }
            if (!Go)
                break;
        }
        for (int I = 0; I < Count; ++I) {
            if (!(Fds[1 + I].revents & POLLIN))
                continue;
            IceAcceptStatus Accept;
            IceConn C = IceAcceptConnection(Listen[I], &Accept);
            if (!C)
                continue;
            IceConnectStatus S;
            // The handshake is finished here before anything else is served. An I/O error leaves
            // the status short of accepted, so the connection is closed below.
            while ((S = IceConnectionStatus(C)) == IceConnectPending)
                if (IceProcessMessages(C, nullptr, nullptr) == IceProcessMessagesIOError)
                    break;
            if (S == IceConnectAccepted)
                connections.push_back(C);
            else
                IceCloseConnection(C);
        }
        for (size_t I = 0; I < Polled.size(); ++I) {
            if (!(Fds[1 + Count + I].revents & (POLLIN | POLLHUP)))
                continue;
            // The client vanished without a closing message, so closeConnection never ran and its
            // list entry and "closed" report are handled here.
            if (IceProcessMessages(Polled[I], nullptr, nullptr) == IceProcessMessagesIOError) {
                IceSetShutdownNegotiation(Polled[I], False);
                IceCloseConnection(Polled[I]);
                for (auto It = connections.begin(); It != connections.end(); ++It)
                    if (*It == Polled[I]) {
                        connections.erase(It);
                        break;
                    }
                if (client) {
                    client = nullptr;
                    say("closed");
                }
            }
        }
    }
    IceFreeListenObjs(Count, Listen);
    return 0;
}
