#pragma once

#include <QtGlobal>
#include <cstdint>
#include <memory>

namespace korvala {

// Plays one system sound type; never throws.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    virtual void messageBeep(std::uint32_t soundType) = 0;
};

// Windows: user32 "MessageBeep", looked up once at the first sound. When the lookup fails one
// debug line is written and every later sound is silent.
class WindowsMessageBeepBackend final : public SoundBackend {
public:
    void messageBeep(std::uint32_t soundType) override;

private:
#ifdef Q_OS_WIN
    using MessageBeepFunction = int(__stdcall*)(std::uint32_t);
#else
    using MessageBeepFunction = int (*)(std::uint32_t);
#endif
    bool isLoaded_ = false;
    MessageBeepFunction messageBeep_ = nullptr;
};

// Elsewhere: the toolkit's beep, whatever the sound type.
class ToolkitBeepBackend final : public SoundBackend {
public:
    void messageBeep(std::uint32_t soundType) override;
};

// Counter sounds. Callers decide whether to play (the shop's sound setting); nothing plays in
// a headless run of the toolkit (QT_QPA_PLATFORM "offscreen").
class SoundFeedbackService {
public:
    static constexpr std::uint32_t kBeep = 0;
    static constexpr std::uint32_t kSaleSuccess = 0x40;

    static void playBeep();
    static void playSaleSuccess();

    // The process-wide backend: the platform's own until replaced; nullptr restores it.
    static void setBackend(std::unique_ptr<SoundBackend> backend);

private:
    static bool shouldSkipAudio();
    static void play(std::uint32_t soundType);
};

}  // namespace korvala
