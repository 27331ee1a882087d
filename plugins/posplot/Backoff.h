#ifndef BACKOFF_H
#define BACKOFF_H

// How long to wait before trying a lost source again: short at first, so a
// restarted daemon is found at once, then longer, so one that stays away is
// not hammered.
class Backoff
{
public:
    static constexpr int FirstMs = 500;
    static constexpr int LastMs = 5000;

    // The wait before the next try; each call doubles the next one up to LastMs.
    int nextMs();
    // A try succeeded: the next loss starts short again.
    void reset() { delayMs = FirstMs; }

private:
    int delayMs = FirstMs;
};

#endif
