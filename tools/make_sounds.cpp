// make_sounds OUT_DIR: synthesises the game's short sound clips as 16-bit mono WAV files.
//
// Every clip is computed from fixed formulas and a fixed-seed noise source, so each run writes
// byte-identical files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Clip = std::vector<double>;

// xorshift32: deterministic white noise in -1..1.
struct Noise {
    uint32_t state;
    // Zero is replaced by 1 because xorshift maps zero to zero, which would make the noise a
    // constant.
    explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state / 4294967295.0) * 2.0 - 1.0;
    }
};

// The sample count is cut to a whole number: 0.5 s gives 11025 samples. The Add functions mix into
// this fixed length and never extend it.
Clip Silence(double seconds) { return Clip(static_cast<size_t>(seconds * kRate), 0.0); }

// Attack then exponential decay.
double Env(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    // The curve continues from 1 where the attack ends and has fallen to about 0.37 after another
    // `decay` seconds.
    return std::exp(-(t - attack) / decay);
}

// A soft bell-like note: a few partials with their own decays.
void AddNote(Clip& clip, double start, double freq, double length, double gain, double brightness = 1.0) {
    // Brightness scales the overtones but not the fundamental. Higher partials have shorter
    // decays, so a note starts bright and grows mellow. The decays are fractions of the note's
    // length: for 0.41 s the fundamental's time constant is 0.41 * 0.35, about 0.14 s.
    const struct {
        double mul, amp, decay;
    } partials[] = {{1.0, 1.0, 1.0},
                    {2.0, 0.45 * brightness, 0.55},
                    {3.0, 0.22 * brightness, 0.35},
                    {4.01, 0.12 * brightness, 0.25}};
    const size_t from = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    // Samples beyond the clip's end are dropped. Notes are added to what is already there, so the
    // sum may pass 1 until Finish scales it.
    for (size_t i = 0; i < n && from + i < clip.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        for (const auto& p : partials)
            v += p.amp * std::sin(2 * kPi * freq * p.mul * t) * Env(t, 0.006, length * 0.35 * p.decay);
        // Fade the tail to zero so the note never clicks off.
        const double tail = std::min(1.0, (length - t) / 0.02);
        clip[from + i] += gain * v * tail;
    }
}

// A tone gliding from f0 to f1.
void AddGlide(Clip& clip, double start, double f0, double f1, double length, double gain) {
    const size_t from = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    double phase = 0;
    for (size_t i = 0; i < n && from + i < clip.size(); ++i) {
        const double t = static_cast<double>(i) / kRate, u = t / length;
        // The glide is even in pitch, not in hertz: from 520 to 1040 the halfway point is about
        // 735 Hz. Both frequencies must be above zero for the ratio and the power to work.
        const double f = f0 * std::pow(f1 / f0, u);
        // The phase is summed sample by sample because the frequency changes. Computing it as
        // frequency times time would bend the pitch away from f.
        phase += 2 * kPi * f / kRate;
        // The sine arch is back at zero when u reaches 1 / 1.15, about 0.87, so the last part of
        // the length is practically silent and the glide ends without a click.
        const double env = std::sin(kPi * std::min(1.0, u * 1.15)) * (1 - u * 0.3);
        clip[from + i] += gain * env * (std::sin(phase) + 0.25 * std::sin(2 * phase));
    }
}

// Band-limited noise: white noise through a one-pole low-pass whose cut-off follows `cutoff(u)`,
// minus a heavier low-pass (so the result is a band), shaped by `env(t)`.
void AddNoise(Clip& clip, double start, double length, double gain, uint32_t seed,
              const std::function<double(double)>& cutoff, const std::function<double(double)>& env) {
    Noise noise(seed);
    const size_t from = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    double lp = 0, lp2 = 0;
    for (size_t i = 0; i < n && from + i < clip.size(); ++i) {
        // The two callbacks use different scales: cutoff gets u, the fraction of the length from 0
        // to 1, while env gets t in seconds.
        const double t = static_cast<double>(i) / kRate, u = t / length;
        // The coefficient stays between 0 and 1 for a cut-off of zero or more, which keeps the
        // filter stable. At 7000 Hz it is about 0.86; the second filter then sits at 18 percent of
        // that, 1260 Hz.
        const double a = 1 - std::exp(-2 * kPi * cutoff(u) / kRate);
        const double a2 = 1 - std::exp(-2 * kPi * cutoff(u) * 0.18 / kRate);
        const double x = noise.Next();
        lp += a * (x - lp);
        lp2 += a2 * (x - lp2);
        // Both filters are fed the same sample, so the difference removes what lies below the
        // lower cut-off and leaves the band between them.
        clip[from + i] += gain * env(t) * (lp - lp2);
    }
}

// A low sine whose pitch drops quickly, like a struck surface. It starts at 2.5 times f0 and
// settles on f0 with a 10 ms time constant: for 170 Hz it begins at 425 Hz.
void AddThump(Clip& clip, double start, double f0, double length, double gain) {
    const size_t from = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    double phase = 0;
    for (size_t i = 0; i < n && from + i < clip.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += 2 * kPi * f0 * (1 + 1.5 * std::exp(-t / 0.01)) / kRate;
        clip[from + i] += gain * std::sin(phase) * Env(t, 0.001, length * 0.25);
    }
}

// Scales the clip to the given peak and fades both ends by a few milliseconds.
void Finish(Clip& clip, double peak) {
    double max = 0;
    for (double v : clip) max = std::max(max, std::fabs(v));
    // A silent or empty clip has a maximum of zero and skips the division.
    if (max > 0)
        for (double& v : clip) v *= peak / max;
    // This is 55 samples, about 2.5 ms, limited to half the clip so that the two fades cannot
    // overlap. The gain starts at 0, which makes the first and last samples exactly zero.
    const size_t fade = std::min<size_t>(clip.size() / 2, kRate / 400);
    for (size_t i = 0; i < fade; ++i) {
        const double g = static_cast<double>(i) / fade;
        clip[i] *= g;
        clip[clip.size() - 1 - i] *= g;
    }
}

bool WriteWav(const std::filesystem::path& path, const Clip& clip) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // Numbers are written byte by byte, lowest first, so the file is little-endian as WAV requires
    // whatever the host's byte order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 255));
    };
    auto u16 = [&](uint16_t v) {
        out.put(static_cast<char>(v & 255));
        out.put(static_cast<char>(v >> 8));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(clip.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus the samples.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kRate);
    u32(kRate * 2); // bytes per second
    u16(2); // block align
    u16(16); // bits per sample
    out.write("data", 4);
    u32(dataBytes);
    for (double v : clip) {
        // Clamping keeps the value in 16-bit range. Scaling by 32767 maps -1 and 1 to -32767 and
        // 32767, so the lowest 16-bit value is never used.
        const long s = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        u16(static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
    return static_cast<bool>(out);
}

// ---- the clips ----

Clip CardThrow() {
    // The cut-off swells from 1000 Hz to 4500 Hz in the middle and falls back, which gives the
    // noise its passing whoosh.
    Clip c = Silence(0.16);
    AddNoise(
        c, 0, 0.16, 1.0, 0x1234567, [](double u) { return 1000 + 3500 * std::sin(kPi * u); },
        [](double t) { return std::sin(kPi * std::min(1.0, t / 0.16)) * std::exp(-t / 0.12); });
    Finish(c, 0.55);
    return c;
}

Clip CardHit() {
    Clip c = Silence(0.12);
    AddNoise(
        c, 0, 0.05, 1.0, 0xbeef, [](double) { return 7000; }, [](double t) { return Env(t, 0.0008, 0.008); });
    // The noise above supplies the sharp click and this thump the body; both start at zero so they
    // are heard as one hit.
    AddThump(c, 0, 170, 0.12, 0.7);
    Finish(c, 0.8);
    return c;
}

Clip CardTake() {
    Clip c = Silence(0.14);
    AddNoise(
        c, 0, 0.12, 1.0, 0xc0ffee, [](double u) { return 1800 + 1400 * u; },
        [](double t) { return Env(t, 0.02, 0.04); });
    // A second, shorter burst follows the slide like a card landing. It ends at 0.135 s, just
    // inside the 0.14 s clip.
    AddNoise(
        c, 0.095, 0.04, 0.8, 0xface, [](double) { return 6000; }, [](double t) { return Env(t, 0.001, 0.006); });
    Finish(c, 0.5);
    return c;
}

Clip PopupOpen() {
    Clip c = Silence(0.16);
    // The pitch rises an octave here, and PopupClose falls an octave.
    AddGlide(c, 0, 520, 1040, 0.15, 1.0);
    Finish(c, 0.45);
    return c;
}

Clip PopupClose() {
    Clip c = Silence(0.14);
    AddGlide(c, 0, 880, 440, 0.13, 1.0);
    Finish(c, 0.4);
    return c;
}

// Note frequencies (equal temperament, A4 = 440).
double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }
// Each value is a semitone offset from A4 for Note: C5 = 3 gives 440 * 2^(3/12), about 523 Hz.
// Notes below A4 are negative.
constexpr int C5 = 3, D5 = 5, E5 = 7, G5 = 10, A5 = 12, C6 = 15, E6 = 19, G4 = -2, Eb4 = -6, C4 = -9, D4 = -7;

Clip Go() {
    Clip c = Silence(0.5);
    AddNote(c, 0.00, Note(G5), 0.16, 0.8, 1.2);
    // This chord runs from 0.09 s to 0.5 s, exactly the clip's end; a longer note would be cut
    // before its tail fade.
    AddNote(c, 0.09, Note(C6), 0.41, 1.0, 1.2);
    AddNote(c, 0.09, Note(E6), 0.41, 0.45, 0.8);
    Finish(c, 0.7);
    return c;
}

Clip Stop() {
    Clip c = Silence(0.6);
    AddNote(c, 0.00, Note(E5), 0.18, 0.8);
    AddNote(c, 0.12, Note(C5), 0.48, 1.0);
    AddNote(c, 0.12, Note(G4), 0.48, 0.5);
    AddThump(c, 0.12, 90, 0.3, 0.5);
    Finish(c, 0.7);
    return c;
}

Clip Win() {
    Clip c = Silence(1.3);
    const int notes[] = {C5, E5, G5, C6};
    // The first three notes are short steps 0.11 s apart; the last rings for 0.95 s and ends at
    // 1.28 s of 1.3.
    for (int i = 0; i < 4; ++i) AddNote(c, i * 0.11, Note(notes[i]), i == 3 ? 0.95 : 0.3, 0.8, 1.1);
    AddNote(c, 0.33, Note(E6), 0.95, 0.35);
    AddNote(c, 0.33, Note(G5), 0.95, 0.4);
    // Doubling the frequency raises A5 by an octave, to 1760 Hz.
    AddNote(c, 0.62, Note(A5) * 2, 0.5, 0.15, 0.5);
    Finish(c, 0.75);
    return c;
}

Clip Lose() {
    Clip c = Silence(1.3);
    const int notes[] = {G4, Eb4, D4, C4};
    const double at[] = {0.0, 0.22, 0.44, 0.66};
    // The last note starts at 0.66 s and lasts 0.64 s, so it fills the clip to its 1.3 s end.
    for (int i = 0; i < 4; ++i) AddNote(c, at[i], Note(notes[i]), i == 3 ? 0.64 : 0.3, 0.9, 0.6);
    AddNote(c, 0.66, Note(Eb4), 0.64, 0.4, 0.5);
    Finish(c, 0.65);
    return c;
}

// The table music: a calm pentatonic tune over a slow bass, 9.6 s, made to loop without a seam
// (every note has died away before the end).
Clip MusicLoop() {
    constexpr double step = 0.3;
    constexpr int steps = 32;
    Clip c = Silence(step * steps);
    // Melody by step; 99 is a rest.
    const int melody[steps] = {E5, 99, G5, A5, G5, 99, E5, D5, C5, 99, D5, E5, G5, 99, E5, 99,
                               A5, 99, C6, A5, G5, 99, E5, G5, D5, 99, E5, D5, C5, 99, 99, 99};
    for (int i = 0; i < steps; ++i) {
        if (melody[i] == 99) continue;
        // A note rings for 2.2 steps, 0.66 s, over the ones after it. The second limit makes it
        // stop 0.05 s before the loop point; it takes effect from step 30 on, where the present
        // melody rests.
        const double length = std::min(step * 2.2, step * (steps - i) - 0.05);
        AddNote(c, i * step, Note(melody[i]), length, 0.5, 0.7);
    }
    const int bass[4] = {C4, G4 - 12, A5 - 36, G4 - 12};
    for (int bar = 0; bar < 4; ++bar) {
        const double at = bar * step * 8;
        // The last bar starts at 7.2 s and its bass is shortened to 2.25 s, so it ends at 9.45 s,
        // ahead of the 9.6 s loop point.
        const double length = bar == 3 ? step * 7.5 : step * 8;
        AddNote(c, at, Note(bass[bar]), length, 0.35, 0.3);
        // A fifth, 7 semitones above the bass, enters halfway through the bar. In the last bar the
        // limit cuts it from 1.2 s to 1.15 s.
        AddNote(c, at + step * 4, Note(bass[bar] + 7), std::min(step * 4, step * (steps - bar * 8 - 4) - 0.05), 0.2,
                0.3);
    }
    Finish(c, 0.35);
    return c;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: make_sounds OUT_DIR\n");
        return argc == 2 ? 0 : 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // The error code is not read here: if the folder cannot be made, the first WriteWav fails to
    // open its file and reports it.
    std::filesystem::create_directories(dir, ec);
    const struct {
        const char* name;
        Clip (*make)();
    } clips[] = {{"card_throw", CardThrow},
                 {"card_hit", CardHit},
                 {"card_take", CardTake},
                 {"popup_open", PopupOpen},
                 {"popup_close", PopupClose},
                 {"go", Go},
                 {"stop", Stop},
                 {"win", Win},
                 {"lose", Lose},
                 {"music_loop", MusicLoop}};
    // The run ends at the first clip that cannot be written; clips written before it stay in the
    // folder.
    for (const auto& c : clips) {
        const auto path = dir / (std::string(c.name) + ".wav");
        const Clip clip = c.make();
        if (!WriteWav(path, clip)) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path.string().c_str());
            return 1;
        }
        std::printf("%s: %.2f s\n", path.string().c_str(), static_cast<double>(clip.size()) / kRate);
    }
    return 0;
}
