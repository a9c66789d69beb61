// The debtgame-server program itself: it says where it listens, serves, and ends on a signal.
#include <gtest/gtest.h>

#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TempDir.h"

// Runs the server, or the script that wraps it, as a child process and judges it by what it prints
// and by its exit code. startProgram connects the child's standard output to a pipe, readLine
// takes one line at a time from it, and waitExit collects the exit code. Each test then closes the
// pipe itself. Databases and settings live in a temporary directory of the test's own.
extern char** environ;

namespace {

// A plain holder with no destructor: whoever starts a program must also wait for it and close out.
// A pid of -1 means it did not start.
struct Program {
    pid_t pid = -1;
    int out = -1;   // its standard output
};

// A first argument beginning with / is the program to run; otherwise the server's path is put in
// front, so {"--port", "0"} runs the server with those two. Both lists are copies because the
// spawn call wants pointers to writable text, and they must stay unchanged until it returns.
Program startProgram(std::vector<std::string> args, std::vector<std::string> env = {}) {
    if (args.empty() || args[0][0] != '/') args.insert(args.begin(), DEBTGAME_SERVER_PROGRAM);
    // The process environment, with the given NAME=value entries in place of their names.
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const std::string& o : env) {
            // The length includes the = sign, so "PATH=" replaces "PATH=/bin" but not
            // "PATHS=/bin". Each entry needs an = sign: without one the length is 0 and every
            // inherited variable would count as replaced.
            size_t name = o.find('=') + 1;
            replaced = replaced || entry.compare(0, name, o, 0, name) == 0;
        }
        // Keeps the pointer into the process environment, since entry is gone at the end of this
        // pass.
        if (!replaced) envp.push_back(*e);
    }
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int pipeFds[2];
    Program p;
    if (pipe(pipeFds) != 0) return p;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes standard output, after which both original
    // descriptors can be closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    // The path is used as given, without a search through PATH. A failure is reported by the
    // return value, and pid is then unspecified, hence the reset to -1.
    if (posix_spawn(&p.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held the write end open, reading would never see the end of the output.
    close(pipeFds[1]);
    p.out = pipeFds[0];
    return p;
}

// Reads its output until a line ends or it closes, waiting at most 10 s in all.
std::string readLine(int fd) {
    std::string line;
    char c;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        // Reading single bytes leaves everything after the newline in the pipe, so the next call
        // starts at the next line. The newline itself is dropped.
        if (read(fd, &c, 1) != 1 || c == '\n') break;
        line += c;
    }
    return line;
}

// Blocks until the child ends and reaps it. A child killed by a signal gives -1, which keeps it
// apart from one that exits with a code.
int waitExit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServerProgram, PrintsItsPortServesAndStopsOnSignal) {
    testing_support::TempDir dir;
    // Port 0 lets the system choose a free one, so the printed line is the only way to learn it.
    Program p = startProgram({"--db", dir.file("s.db"), "--port", "0"});
    ASSERT_GT(p.pid, 0);
    // Also the sign that the server is ready: the client connects only after this line.
    std::string line = readLine(p.out);
    ASSERT_EQ(line.rfind("listening on ", 0), 0u) << line;
    // "listening on " has 13 characters; the port follows.
    int port = std::stoi(line.substr(13));
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    auto reply = client.Post("/api/create_user.php", "uuid=p1&name=P&o=Android", "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "1");

    kill(p.pid, SIGTERM);
    // Code 0 proves that the program handled SIGTERM and ended by itself; the signal's default
    // action would give -1.
    EXPECT_EQ(waitExit(p.pid), 0);
    close(p.out);
}

TEST(ServerProgram, BadArgumentsAndOperatorCommands) {
    testing_support::TempDir dir;
    Program bad = startProgram({"--port", "0"});   // no --db
    ASSERT_GT(bad.pid, 0);
    EXPECT_EQ(waitExit(bad.pid), 2);
    close(bad.out);

    // With this option the program does its one job on the database, prints the result and exits
    // without serving.
    Program add = startProgram({"--db", dir.file("s.db"), "--add-owabi", "T", "M", "3"});
    ASSERT_GT(add.pid, 0);
    EXPECT_EQ(readLine(add.out), "gift 1 of 3 gold wings added for every player");
    EXPECT_EQ(waitExit(add.pid), 0);
    close(add.out);
}

TEST(ServerProgram, WrapperStartsTheServerForTheGameAndStopsIt) {
    testing_support::TempDir dir;
    const std::string script = std::string(DEBTGAME_SOURCE_DIR) + "/desktop/server/with-local-server.sh";
    // The empty entries override whatever the surrounding shell has set, so the script starts
    // without an address or keys.
    const std::vector<std::string> env = {"APP_WRITABLE_PATH=" + dir.path(), "DEBTGAME_GAME_SERVER=",
                                          "DEBTGAME_PROMO_SERVER=", "DEBTGAME_PROMO_KEY=", "DEBTGAME_CONFIG=",
                                          "DEBTGAME_SIGNING_KEY=", std::string("DEBTGAME_SERVER_BIN=") + DEBTGAME_SERVER_PROGRAM};
    // The "game": registers through the address it was given, says it, and ends with its own code.
    const std::string game =
        "case \"$DEBTGAME_GAME_SERVER\" in http://127.0.0.1:*) ;; *) exit 9;; esac; "
        "[ \"$DEBTGAME_PROMO_SERVER\" = \"$DEBTGAME_GAME_SERVER\" ] || exit 8; "
        "[ ${#DEBTGAME_PROMO_KEY} -eq 11 ] || exit 7; "
        "[ ${#DEBTGAME_SIGNING_KEY} -eq 16 ] || exit 6; echo ok; exit 5";
    Program run = startProgram({"/bin/bash", script, "/bin/bash", "-c", game}, env);
    ASSERT_GT(run.pid, 0);
    EXPECT_EQ(readLine(run.out), "ok");
    // 5 is the game's own code, passed on by the script. 9, 8, 7 or 6 would tell which check
    // failed: the address, the promo address, or the length of the promo or signing key.
    EXPECT_EQ(waitExit(run.pid), 5);
    close(run.out);
    EXPECT_EQ(access(dir.file("server.db").c_str(), F_OK), 0);

    // A scripted run's clock is the server's: a time written into the shared file is the time the
    // server answers with; an empty file leaves it the system's.
    const std::string ask =
        "port=${DEBTGAME_GAME_SERVER##*:}; "
        "ask() { exec 3<>/dev/tcp/127.0.0.1/$port; printf 'GET /api/gettime.php HTTP/1.0\\r\\n\\r\\n' >&3; "
        "tail -n 1 <&3; echo; exec 3<&-; }; "
        "[ -f \"$DEBTGAME_SCRIPT_CLOCK\" ] || exit 4; ask; "
        "printf '1798761600000000\\n' >\"$DEBTGAME_SCRIPT_CLOCK\"; ask";
    // The script needs bash, as /dev/tcp is a feature of that shell and not a real file.
    Program clocked = startProgram({"/bin/bash", script, "/bin/bash", "-c", ask}, env);
    ASSERT_GT(clocked.pid, 0);
    const std::string before = readLine(clocked.out);
    // 19 is the length of a time such as "2027-01-01 00:00:00".
    EXPECT_EQ(before.size(), 19u) << before;
    EXPECT_NE(before.substr(0, 4), "2027") << before;
    // The file holds microseconds since 1970: 1798761600000000 is 1798761600 seconds, the first
    // moment of 2027 in UTC.
    EXPECT_EQ(readLine(clocked.out), "2027-01-01 00:00:00");
    EXPECT_EQ(waitExit(clocked.pid), 0);
    close(clocked.out);

    // With an address in the settings file the command runs alone, with nothing added.
    FILE* config = fopen(dir.file("config.ini").c_str(), "w");
    ASSERT_NE(config, nullptr);
    fputs("DEBTGAME_GAME_SERVER = https://game.example.test/\n", config);
    fclose(config);
    Program plain = startProgram({"/bin/bash", script, "/bin/bash", "-c", "echo \"[$DEBTGAME_GAME_SERVER]\""}, env);
    ASSERT_GT(plain.pid, 0);
    // The variable is still the empty one passed in, neither a local address nor the one from the
    // file. The brackets tell an empty value from no output at all.
    EXPECT_EQ(readLine(plain.out), "[]");
    EXPECT_EQ(waitExit(plain.pid), 0);
    close(plain.out);
}

} // namespace
