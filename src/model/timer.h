// Wall-clock timers of the pipeline's stages.
//
// A TIMER accumulates elapsed time: while it runs its numbers hold the
// accumulated time minus the time of day at its start, so stopping just adds
// the time of day. Seconds are 64-bit so the start offset cannot overflow.
#pragma once

#include <cstdint>
#include <iosfwd>

struct timeval;

class TIMER {
public:
    /// Adds a time (either part may be negative) and normalises the
    /// microseconds into 0..999999.
    void add(const timeval& t);
    void add(int64_t seconds, int64_t microseconds);
    /// Start and stop read the time of day; on failure they write
    /// "Warning: gettimeofday failed, timing results will be wrong" on
    /// standard error and leave the numbers as they were.
    void start();
    void stop();
    void reset() { seconds_ = 0; microseconds_ = 0; running_ = false; }

    bool isRunning() const { return running_; }
    int64_t getSeconds() const { return seconds_; }
    int32_t getMicroseconds() const { return microseconds_; }
    TIMER operator+(const TIMER& o) const;

private:
    int64_t seconds_ = 0;
    int32_t microseconds_ = 0;
    bool running_ = false;
};

/// Seconds "." microseconds in six digits, or "TIMING ERROR." when either
/// part is negative.
std::ostream& operator<<(std::ostream& os, const TIMER& t);

/// The nine accumulated timers of the statistics.
class STATS_TIMER {
public:
    enum { PARSING, REWRITING_BASIC, REWRITING_PROJECTION, SUBSUMPTION, INSTANTIATION,
           DEPGRAPH, POSTPROCESSING, CONSTRAINTS, TOTAL, COUNT };

    STATS_TIMER() = default;                    // all zero and stopped

    TIMER parsing;
    TIMER rewritingBasic;
    TIMER rewritingProjection;
    TIMER subsumption;
    TIMER instantiation;
    TIMER depgraph;
    TIMER postprocessing;
    TIMER constraints;
    TIMER total;

    TIMER& operator[](unsigned i);
    const TIMER& operator[](unsigned i) const;
    /// The statistics label of timer i ("Parsing                   : ", ...);
    /// "" for the total timer, which prints under two labels of its own.
    static const char* label(unsigned i);
};

extern STATS_TIMER timer;
