/*
 * map_clock: starts a program and reports how long it took for its first
 * top-level window to be mapped on the X server in DISPLAY, and then for the
 * first pixels to be drawn into it.
 *
 *   map_clock PROGRAM [ARG...]
 *
 * Prints "pid N" as soon as the program is forked, then
 * "mapped_ns NS width W height H" at the MapNotify of the first window whose
 * _NET_WM_PID is the program's, then "drawn_ns NS" at the first XDamage
 * notify on that window after its map. It then stays the program's parent,
 * passes SIGTERM, SIGINT and SIGHUP on to it and exits with its status, so a
 * script can stop both through map_clock's pid.
 */
#define _GNU_SOURCE

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* A program that draws nothing within this time is reported as failed. */
static const long long MapTimeoutNs = 30LL * 1000 * 1000 * 1000;
/* Top-level windows watched for damage; a Qt program makes a handful. */
enum { MaxWatches = 256 };

static volatile sig_atomic_t child_pid;

static long long now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void forward_signal(int sig)
{
    if (child_pid > 0)
        kill(child_pid, sig);
}

/* The window may already be gone when its properties are read; that is not
 * worth dying for. */
static int ignore_x_error(Display *display, XErrorEvent *error)
{
    (void)display;
    (void)error;
    return 0;
}

static long window_pid(Display *display, Window window, Atom net_wm_pid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = NULL;
    long pid = -1;
    if (XGetWindowProperty(display, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data)
            == Success
        && data != NULL && type == XA_CARDINAL && format == 32 && count == 1)
        pid = (long)*(unsigned long *)data;
    if (data != NULL)
        XFree(data);
    return pid;
}

static int exit_status(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

static int wait_child(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 1;
    }
    return exit_status(status);
}

int main(int argc, char *argv[])
{
    if (argc < 2) {
        fputs("usage: map_clock PROGRAM [ARG...]\n", stderr);
        return 2;
    }

    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        fputs("map_clock: cannot open the display in DISPLAY\n", stderr);
        return 2;
    }
    XSetErrorHandler(ignore_x_error);
    int damage_event = 0, damage_error = 0, damage_major = 1, damage_minor = 1;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)
        || !XDamageQueryVersion(display, &damage_major, &damage_minor)) {
        fputs("map_clock: the X server has no DAMAGE extension\n", stderr);
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const Atom net_wm_pid = XInternAtom(display, "_NET_WM_PID", False);
    /* Selected and confirmed before the fork, so no map can slip by unseen. */
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    const int x_fd = ConnectionNumber(display);
    fcntl(x_fd, F_SETFD, FD_CLOEXEC);

    /* Blocked across the fork so a stop request between fork and handler set-up
     * still reaches the program. */
    sigset_t forwarded, previous;
    sigemptyset(&forwarded);
    sigaddset(&forwarded, SIGTERM);
    sigaddset(&forwarded, SIGINT);
    sigaddset(&forwarded, SIGHUP);
    sigprocmask(SIG_BLOCK, &forwarded, &previous);

    const long long start = now_ns();
    const pid_t pid = fork();
    if (pid < 0) {
        perror("map_clock: fork");
        return 2;
    }
    if (pid == 0) {
        sigprocmask(SIG_SETMASK, &previous, NULL);
        execvp(argv[1], argv + 1);
        fprintf(stderr, "map_clock: cannot run %s: %s\n", argv[1], strerror(errno));
        _exit(127);
    }
    child_pid = pid;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = forward_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGHUP, &action, NULL);
    sigprocmask(SIG_SETMASK, &previous, NULL);

    printf("pid %d\n", (int)pid);
    fflush(stdout);

    long long mapped = -1, drawn = -1;
    Window shown = None;
    /* Each top-level window's damage watch, by the serial of its request.
     * Qt's windows have no background, so nothing reaches them before the
     * program draws; but a window whose map the server handled before its
     * watch could have been drawn unseen. */
    struct {
        Window window;
        unsigned long serial;
    } watches[MaxWatches];
    int watch_count = 0;
    while (drawn < 0) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            const long long seen = now_ns();
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                /* Every new top-level window is watched from its creation,
                 * before its owner can map it; which one is the program's is
                 * only known at the map, from _NET_WM_PID. */
                if (watch_count == MaxWatches)
                    continue;
                watches[watch_count].window = event.xcreatewindow.window;
                watches[watch_count++].serial = NextRequest(display);
                XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
                XFlush(display);
            } else if (event.type == MapNotify && shown == None) {
                if (window_pid(display, event.xmap.window, net_wm_pid) != (long)pid)
                    continue;
                int watch = 0;
                while (watch < watch_count && watches[watch].window != event.xmap.window)
                    watch++;
                if (watch == watch_count || event.xmap.serial < watches[watch].serial) {
                    fprintf(stderr, "map_clock: %s mapped its window before it was watched\n", argv[1]);
                    kill(pid, SIGKILL);
                    wait_child(pid);
                    return 1;
                }
                mapped = seen - start;
                shown = event.xmap.window;
                int width = 0, height = 0;
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, shown, &attributes)) {
                    width = attributes.width;
                    height = attributes.height;
                }
                printf("mapped_ns %lld width %d height %d\n", mapped, width, height);
                fflush(stdout);
            } else if (event.type == damage_event + XDamageNotify && shown != None
                       && ((XDamageNotifyEvent *)&event)->drawable == shown) {
                drawn = seen - start;
                break;
            }
        }
        if (drawn >= 0)
            break;

        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "map_clock: %s ended before drawing a window\n", argv[1]);
            return exit_status(status) != 0 ? exit_status(status) : 1;
        }
        if (now_ns() - start > MapTimeoutNs) {
            fprintf(stderr, "map_clock: %s drew no window in time\n", argv[1]);
            kill(pid, SIGKILL);
            wait_child(pid);
            return 1;
        }
        /* Short polls: the child's end has no descriptor to wait on here. */
        struct pollfd watched = {.fd = x_fd, .events = POLLIN, .revents = 0};
        poll(&watched, 1, 20);
    }

    printf("drawn_ns %lld\n", drawn);
    fflush(stdout);
    XCloseDisplay(display);
    return wait_child(pid);
}
