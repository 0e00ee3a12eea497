/*
 * map_clock: starts a program and reports how long it took for its first
 * top-level window to be mapped on the X server in DISPLAY.
 *
 *   map_clock PROGRAM [ARG...]
 *
 * Prints "pid N" as soon as the program is forked, then
 * "mapped_ns NS width W height H" at the MapNotify of the first window whose
 * _NET_WM_PID is the program's. It then stays the program's parent, passes
 * SIGTERM, SIGINT and SIGHUP on to it and exits with its status, so a script
 * can stop both through map_clock's pid.
 */
#define _GNU_SOURCE

#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

/* A program that shows nothing within this time is reported as failed. */
static const long long MapTimeoutNs = 30LL * 1000 * 1000 * 1000;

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

    long long mapped = -1;
    int width = 0, height = 0;
    while (mapped < 0) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify)
                continue;
            const long long seen = now_ns();
            if (window_pid(display, event.xmap.window, net_wm_pid) != (long)pid)
                continue;
            mapped = seen - start;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, event.xmap.window, &attributes)) {
                width = attributes.width;
                height = attributes.height;
            }
            break;
        }
        if (mapped >= 0)
            break;

        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "map_clock: %s ended before showing a window\n", argv[1]);
            return exit_status(status) != 0 ? exit_status(status) : 1;
        }
        if (now_ns() - start > MapTimeoutNs) {
            fprintf(stderr, "map_clock: %s showed no window in time\n", argv[1]);
            kill(pid, SIGKILL);
            wait_child(pid);
            return 1;
        }
        /* Short polls: the child's end has no descriptor to wait on here. */
        struct pollfd watched = {.fd = x_fd, .events = POLLIN, .revents = 0};
        poll(&watched, 1, 20);
    }

    printf("mapped_ns %lld width %d height %d\n", mapped, width, height);
    fflush(stdout);
    XCloseDisplay(display);
    return wait_child(pid);
}
