/*
 * Baseline (c): the cheapest way to wake up every millisecond, a bare timerfd
 * read loop with nothing else to do. Its CPU share and wake-up rate are this
 * machine's floor for any program with a 1 ms timer. Runs until killed.
 */
#define _GNU_SOURCE

#include <stdint.h>
#include <stdio.h>
#include <sys/timerfd.h>
#include <unistd.h>

int main(void)
{
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (timer < 0) {
        perror("timerfd_floor: timerfd_create");
        return 1;
    }
    const struct itimerspec every_millisecond = {
        .it_interval = {.tv_sec = 0, .tv_nsec = 1000000},
        .it_value = {.tv_sec = 0, .tv_nsec = 1000000},
    };
    if (timerfd_settime(timer, 0, &every_millisecond, NULL) < 0) {
        perror("timerfd_floor: timerfd_settime");
        return 1;
    }
    for (;;) {
        uint64_t expirations;
        if (read(timer, &expirations, sizeof expirations) != (ssize_t)sizeof expirations) {
            perror("timerfd_floor: read");
            return 1;
        }
    }
}
