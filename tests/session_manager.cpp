// A small X11 session manager for the tests, on the manager's side of libSM
// as xsm and the desktops' session managers are. It listens on a local ICE
// socket, registers the clients that connect, asks each new one to save
// itself at once (as XSMP has a manager do), and reports what they tell it.
// It starts programs as a session manager restores them, from a restart
// command with the program found through PATH. With --no-first-save it asks
// new clients nothing until told to, as a manager may.
//
// Standard output, one line each, fields split by tabs:
//   listening <SESSION_MANAGER address>   first, once clients can connect
//   registered
//   property <name> <value>...           the client's properties, at each save's end
//   saved <1 or 0>                        after the properties
//   closed                                the client's connection ended
//   started <pid>  /  ended <pid> <exit status, or "signal" and its number>
// Standard input, one command a line, fields split by tabs:
//   save <local|global|both> [shutdown]   asks the latest client to save itself
//   die                                   tells it to end, as at the end of a log-out
//   restart [<program> <argument>...]     runs that command, or by default the
//                                         latest client's restart command
// At the end of its input it stops the programs it started and ends.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Properties = std::map<std::string, std::vector<std::string>>;

struct Client
{
    SmsConn connection = nullptr;
    Properties properties;
};

std::vector<IceConn> iceConnections;
std::map<SmsConn, Client> clients;
SmsConn latest = nullptr;
std::vector<pid_t> started;
bool firstSave = true;

void Say(const std::vector<std::string> &fields)
{
    std::string line;
    for (const std::string &field : fields)
        line += (line.empty() ? "" : "\t") + field;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::vector<std::string> Split(const std::string &line)
{
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, '\t');)
        fields.push_back(field);
    return fields;
}

// Values as the client sent them; a CARD8 (the restart style hint) as a number.
std::vector<std::string> Values(const SmProp &property)
{
    std::vector<std::string> values;
    for (int i = 0; i < property.num_vals; ++i) {
        const SmPropValue &value = property.vals[i];
        if (std::strcmp(property.type, SmCARD8) == 0 && value.length > 0)
            values.push_back(std::to_string(*static_cast<unsigned char *>(value.value)));
        else
            values.emplace_back(static_cast<const char *>(value.value), value.length);
    }
    return values;
}

Status RegisterClient(SmsConn connection, SmPointer, char *previousId)
{
    std::free(previousId);
    char *id = SmsGenerateClientID(connection);
    const Status registered = SmsRegisterClientReply(connection, id);
    std::free(id);
    latest = connection;
    Say({"registered"});
    // A new client is asked for its properties straight away.
    if (firstSave)
        SmsSaveYourself(connection, SmSaveLocal, False, SmInteractStyleNone, False);
    return registered;
}

void InteractRequest(SmsConn connection, SmPointer, int)
{
    SmsInteract(connection);
}

void InteractDone(SmsConn, SmPointer, Bool) {}

void SaveYourselfRequest(SmsConn connection, SmPointer, int saveType, Bool shutdown, int interactStyle, Bool fast,
                         Bool)
{
    SmsSaveYourself(connection, saveType, shutdown, interactStyle, fast);
}

void SaveYourselfPhase2Request(SmsConn connection, SmPointer)
{
    SmsSaveYourselfPhase2(connection);
}

void SaveYourselfDone(SmsConn connection, SmPointer, Bool success)
{
    for (const auto &[name, values] : clients[connection].properties) {
        std::vector<std::string> fields{"property", name};
        fields.insert(fields.end(), values.begin(), values.end());
        Say(fields);
    }
    Say({"saved", success ? "1" : "0"});
    SmsSaveComplete(connection);
}

// A client gone, whether it said goodbye or its connection broke.
void Forget(IceConn ice)
{
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (SmsGetIceConnection(it->first) != ice)
            continue;
        if (latest == it->first)
            latest = nullptr;
        SmsCleanUp(it->first);
        clients.erase(it);
        break;
    }
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    Say({"closed"});
}

void CloseConnection(SmsConn connection, SmPointer, int count, char **reasons)
{
    SmFreeReasons(count, reasons);
    Forget(SmsGetIceConnection(connection));
}

// A broken connection is the client's end, not ours (libICE would exit).
void IgnoreIOError(IceConn) {}

void SetProperties(SmsConn connection, SmPointer, int count, SmProp **properties)
{
    for (int i = 0; i < count; ++i) {
        clients[connection].properties[properties[i]->name] = Values(*properties[i]);
        SmFreeProperty(properties[i]);
    }
    std::free(properties);
}

void DeleteProperties(SmsConn connection, SmPointer, int count, char **names)
{
    for (int i = 0; i < count; ++i) {
        clients[connection].properties.erase(names[i]);
        std::free(names[i]);
    }
    std::free(names);
}

void GetProperties(SmsConn connection, SmPointer)
{
    SmsReturnProperties(connection, 0, nullptr);
}

Status NewClient(SmsConn connection, SmPointer, unsigned long *mask, SmsCallbacks *callbacks, char **)
{
    clients[connection].connection = connection;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
            | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
            | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
            | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = RegisterClient;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_done.callback = InteractDone;
    callbacks->save_yourself_request.callback = SaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = SaveYourselfDone;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    return 1;
}

// Only this machine's own clients reach the socket; no cookie needed.
Bool AnyLocalHost(char *)
{
    return True;
}

void Start(std::vector<std::string> command)
{
    if (command.empty())
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO); // our output is for the test alone
        std::vector<char *> argv;
        for (std::string &argument : command)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::perror(argv[0]);
        _exit(127);
    }
    started.push_back(pid);
    Say({"started", std::to_string(pid)});
}

void Run(const std::vector<std::string> &command)
{
    if (command.empty())
        return;
    if (command[0] == "save" && command.size() >= 2 && latest) {
        const int type = command[1] == "global" ? SmSaveGlobal : command[1] == "both" ? SmSaveBoth : SmSaveLocal;
        const bool shutdown = command.size() > 2 && command[2] == "shutdown";
        SmsSaveYourself(latest, type, shutdown, SmInteractStyleNone, False);
    } else if (command[0] == "die" && latest) {
        SmsDie(latest);
    } else if (command[0] == "restart") {
        if (command.size() > 1)
            Start({command.begin() + 1, command.end()});
        else if (latest)
            Start(clients[latest].properties[SmRestartCommand]);
    } else {
        Say({"unknown", command[0]});
    }
}

void ReapChildren()
{
    int status = 0;
    for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
        Say({"ended", std::to_string(pid),
             WIFEXITED(status) ? std::to_string(WEXITSTATUS(status))
                               : "signal\t" + std::to_string(WTERMSIG(status))});
        std::erase(started, pid);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    firstSave = !(argc > 1 && std::strcmp(argv[1], "--no-first-save") == 0);
    IceSetIOErrorHandler(IgnoreIOError);
    std::signal(SIGPIPE, SIG_IGN); // a client that went away while we wrote is reported as closed
    char error[256] = "";
    if (!SmsInitialize("Velkaris tests", "1.0", NewClient, nullptr, AnyLocalHost, sizeof error, error)) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj *listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    std::vector<IceListenObj> local;
    for (int i = 0; i < count; ++i) {
        IceSetHostBasedAuthProc(listeners[i], AnyLocalHost);
        if (std::strncmp(IceGetListenConnectionString(listeners[i]), "local/", 6) == 0)
            local.push_back(listeners[i]);
    }
    if (local.empty()) {
        std::fprintf(stderr, "session_manager: no local socket to listen on\n");
        return 1;
    }
    char *address = IceComposeNetworkIdList(int(local.size()), local.data());
    setenv("SESSION_MANAGER", address, 1); // for the programs it starts
    Say({"listening", address});
    std::free(address);

    std::string input;
    for (bool reading = true; reading;) {
        std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
        for (IceListenObj listener : local)
            fds.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
        for (IceConn connection : iceConnections)
            fds.push_back({IceConnectionNumber(connection), POLLIN, 0});
        if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR)
            return 1;
        ReapChildren();
        if (fds[0].revents) {
            char buffer[4096];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            reading = got > 0;
            input.append(buffer, got > 0 ? size_t(got) : 0);
            for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
                Run(Split(input.substr(0, end)));
        }
        // The connections polled, before any new one joins them.
        const std::vector<IceConn> watched = iceConnections;
        for (size_t i = 0; i < local.size(); ++i) {
            if (!fds[1 + i].revents)
                continue;
            IceAcceptStatus status;
            if (IceConn connection = IceAcceptConnection(local[i], &status); connection)
                iceConnections.push_back(connection);
        }
        for (size_t i = 0; i < watched.size(); ++i) {
            if (!fds[1 + local.size() + i].revents)
                continue;
            const IceProcessMessagesStatus status = IceProcessMessages(watched[i], nullptr, nullptr);
            if (status == IceProcessMessagesIOError)
                Forget(watched[i]);
            if (status != IceProcessMessagesSuccess)
                std::erase(iceConnections, watched[i]);
        }
    }
    for (pid_t pid : started)
        kill(pid, SIGTERM);
    while (!started.empty() && wait(nullptr) > 0)
        ReapChildren();
    return 0;
}
