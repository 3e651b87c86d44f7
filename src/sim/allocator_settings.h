#pragma once

namespace sim {

// What the programs that play simulated matches (ludo-sim, the sim bench) tell jemalloc, each
// naming it as its malloc_conf. A match makes and frees hundreds of thousands of small objects in
// bursts (a scene's ~600 components, a phone's log lines): a thread cache that holds more of each
// size, and collects its garbage after every MiB handed out instead of every 64 KiB, sends fewer
// of them back to the shared arena and fetches fewer from it. jemalloc reads the settings before
// main; a build on another allocator (the sanitizers') ignores them.
inline constexpr const char* kAllocatorSettings =
    "tcache_gc_incr_bytes:1048576,lg_tcache_nslots_mul:3,tcache_nslots_small_max:2048";

}  // namespace sim
