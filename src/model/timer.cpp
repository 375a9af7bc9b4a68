// Accumulating wall-clock timers.
#include "model/timer.h"

#include <sys/time.h>

#include <iostream>

STATS_TIMER timer;

void TIMER::add(int64_t seconds, int64_t microseconds) {
    // Normalise the addend first, so one carry step keeps 0..999999.
    seconds += microseconds / 1000000;
    microseconds %= 1000000;
    seconds_ += seconds;
    int64_t us = int64_t(microseconds_) + microseconds;
    if (us < 0) {
        seconds_ -= 1;
        us += 1000000;
    } else if (us >= 1000000) {
        seconds_ += 1;
        us -= 1000000;
    }
    microseconds_ = int32_t(us);
}

void TIMER::add(const timeval& t) { add(int64_t(t.tv_sec), int64_t(t.tv_usec)); }

static bool timeOfDay(timeval& t) {
    if (gettimeofday(&t, nullptr) == 0) return true;
    std::cerr << "Warning: gettimeofday failed, timing results will be wrong" << std::endl;
    return false;
}

void TIMER::start() {
    running_ = true;
    timeval t;
    // A running timer holds the accumulated time minus the start time, so stop only adds the
    // current time. If the time of day is unreadable, the numbers stay as they were.
    if (timeOfDay(t)) add(-int64_t(t.tv_sec), -int64_t(t.tv_usec));
}

void TIMER::stop() {
    running_ = false;
    timeval t;
    if (timeOfDay(t)) add(t);
}

TIMER TIMER::operator+(const TIMER& o) const {
    TIMER r = *this;
    r.add(o.seconds_, o.microseconds_);
    return r;
}

std::ostream& operator<<(std::ostream& os, const TIMER& t) {
    if (t.getSeconds() < 0 || t.getMicroseconds() < 0) return os << "TIMING ERROR.";
    char buf[8];
    int32_t us = t.getMicroseconds();
    // Zero-pads to six digits, so 5042 prints as "005042".
    for (int i = 5; i >= 0; --i) { buf[i] = char('0' + us % 10); us /= 10; }
    buf[6] = 0;
    return os << t.getSeconds() << '.' << buf;
}

TIMER& STATS_TIMER::operator[](unsigned i) {
    TIMER* all[] = {&parsing, &rewritingBasic, &rewritingProjection, &subsumption, &instantiation,
                    &depgraph, &postprocessing, &constraints, &total};
    // Any index past the last timer selects the total timer.
    return *all[i < unsigned(COUNT) ? i : unsigned(TOTAL)];
}

const TIMER& STATS_TIMER::operator[](unsigned i) const { return const_cast<STATS_TIMER&>(*this)[i]; }

const char* STATS_TIMER::label(unsigned i) {
    static const char* const labels[] = {
        "Parsing                   : ", "Rewriting-Basic           : ", "Rewriting-Projection      : ",
        "SubsumptionChecking       : ", "Instantiation time        : ", " Depgraph                 : ",
        " Postprocessing           : ", " Constraints              : ", ""};
    return i < unsigned(COUNT) ? labels[i] : "";
}
