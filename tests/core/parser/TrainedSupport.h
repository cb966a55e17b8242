// Helpers shared by the tests of the tables trained at build time.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <thread>

namespace trained {

// Runs AWork on a thread of its own (whose parser tables are new).
inline void OnNewThread(const std::function<void()> &AWork)
{
    std::thread worker(AWork);
    worker.join();
}

// A copy of ABlob that outlives every use: blobs handed to AddTrained are
// read in place for the rest of the process.
inline const unsigned char *Keep(const std::string &ABlob)
{
    static std::deque<std::string> kept;
    kept.push_back(ABlob);
    return reinterpret_cast<const unsigned char *>(kept.back().data());
}

} // namespace trained
