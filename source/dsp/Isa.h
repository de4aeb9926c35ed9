#pragma once

#include <cstring>
#include <type_traits>

// Which instruction-set path the vector code runs: chosen once, when the library is loaded,
// from what the processor has (on x86-64 the widest of AVX-512, AVX2 with FMA and SSE2; on
// 64-bit ARM, AdvSIMD, which every such processor has; in WebAssembly built for its 128-bit SIMD,
// that), unless the environment variable
// HALVORINE_ISA names another ("scalar", "sse2", "avx2", "avx512", "neon"); a path the processor
// or the build lacks, or a name that is none of these, is refused with one line on standard
// error and the widest available path runs. Where the build has no vector paths (x86-64 with
// another compiler than GCC, other processors), everything runs the scalar path; without SLEEF,
// the vector functions come from the C library on every path.
//
// Every pass that has its own code per path is compiled once per path: `isa::dispatch (body)`
// calls body inside a function compiled for the active path's instructions, so everything the
// compiler inlines into it (the whole pass, as a rule) is vectorised for that path's registers.
// The arithmetic is the same on every path (no fused multiply-add), so only the vectorised
// library functions (sines, tanh, arc tangents: SLEEF's, one per path) may differ between paths.
namespace isa
{
    enum class Path { scalar, sse2, avx2, avx512, neon, simd128 };

   #if defined (__wasm__)
    inline constexpr Path allPaths[] { Path::scalar, Path::simd128 };
   #else
    inline constexpr Path allPaths[] { Path::scalar, Path::sse2, Path::avx2, Path::avx512, Path::neon };
   #endif

    bool available (Path) noexcept;   // this build and this processor can run it
    Path widest() noexcept;           // the widest available path
    Path active() noexcept;           // the path the vector code runs now

    const char* name (Path) noexcept;                // "scalar", "sse2", "avx2", "avx512", "neon", "simd128"
    bool parse (const char* text, Path& path) noexcept;

    // The path chosen for a given HALVORINE_ISA value (null: not set), and the line to print on
    // standard error when the value is refused (empty when it is accepted).
    struct Choice { Path path; const char* refusal; };
    Choice choose (const char* requested) noexcept;

    // For tests and benchmarks: runs the vector code on `path` (which must be available) until
    // destroyed. Not while another thread processes audio.
    class ScopedPath
    {
    public:
        explicit ScopedPath (Path) noexcept;
        ~ScopedPath();
        ScopedPath (const ScopedPath&) = delete;
        ScopedPath& operator= (const ScopedPath&) = delete;

    private:
        Path previous;
    };

    void use (Path) noexcept;   // what ScopedPath sets; not for the audio thread

    // The x86-64 paths need GCC's function targets; 64-bit ARM has one vector path, AdvSIMD,
    // the same registers as its scalar path, so it needs nothing of the compiler.
   #if defined (__GNUC__) && ! defined (__clang__) && defined (__x86_64__)
    #define HALVORINE_ISA_PATHS 1
   #else
    #define HALVORINE_ISA_PATHS 0
   #endif
   #if defined (__aarch64__)
    #define HALVORINE_ISA_NEON 1
   #else
    #define HALVORINE_ISA_NEON 0
   #endif
    // WebAssembly's 128-bit SIMD is one for the whole module, chosen when it is built (the page
    // loads the module built with it where the browser has it).
   #if defined (__wasm_simd128__)
    #define HALVORINE_ISA_SIMD128 1
   #else
    #define HALVORINE_ISA_SIMD128 0
   #endif

    // A pass body: `isa::dispatch ([&] () HALVORINE_PASS { ... })`. It is inlined into each
    // path's function below, so its loops are compiled for that path. A body that takes an
    // argument, `[&] (auto on) HALVORINE_PASS`, learns the path's register width in bytes,
    // `decltype (on)::vectorBytes`, for vectors of its own width.
   #define HALVORINE_PASS __attribute__ ((always_inline))

    template <int Bytes>
    struct On { static constexpr int vectorBytes = Bytes; };

    // Lanes of T as one vector of a path's width (GCC's vector extension), for a pass that
    // writes its own lanes: a choice between lanes is a select, where the compiler may keep a
    // scalar loop's choices as branches. Loaded and stored through references: a vector wider
    // than SSE2's is never passed by value.
    template <typename T, int Bytes>
    struct Vector
    {
        typedef T Type __attribute__ ((vector_size (Bytes)));
        static constexpr int width = Bytes / (int) sizeof (T);
        HALVORINE_PASS static void load (Type& v, const T* p) noexcept { std::memcpy (&v, p, sizeof (v)); }
        HALVORINE_PASS static void store (T* p, const Type& v) noexcept { std::memcpy (p, &v, sizeof (v)); }
    };

    namespace detail
    {
        template <int Bytes, typename Body>
        __attribute__ ((always_inline)) inline void run (const Body& body) noexcept
        {
            if constexpr (std::is_invocable_v<const Body&, On<Bytes>>)
                body (On<Bytes> {});
            else
                body();
        }

       #if HALVORINE_ISA_PATHS
        template <typename Body> void onSse2 (const Body& body) noexcept { run<16> (body); }
        template <typename Body> __attribute__ ((target ("avx2,fma"))) void onAvx2 (const Body& body) noexcept { run<32> (body); }
        template <typename Body> __attribute__ ((target ("avx512f,avx2,fma"))) void onAvx512 (const Body& body) noexcept { run<64> (body); }
       #endif
    }

   #if HALVORINE_ISA_PATHS
    template <typename Body>
    inline void dispatch (Path path, const Body& body) noexcept
    {
        switch (path)
        {
            case Path::avx512: detail::onAvx512 (body); return;
            case Path::avx2:   detail::onAvx2 (body); return;
            case Path::sse2:
            case Path::scalar:
            case Path::neon:
            case Path::simd128: detail::onSse2 (body); return;
        }
    }
   #else
    template <typename Body>
    inline void dispatch (Path, const Body& body) noexcept { detail::run<16> (body); }
   #endif

    // The same on the active path.
    template <typename Body>
    inline void dispatch (const Body& body) noexcept { dispatch (active(), body); }
}
