#include "backend/sdl/sdl_speaker.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop/settings.h"

namespace {

const int AUDIO_RATE = 48000;
const int16_t AUDIO_LEVEL = 3000;
// The device closes after this much silence. The game's tones come in runs
// (a move's fading, the blink's tick every second) with shorter pauses.
const auto SILENCE_BEFORE_CLOSE = std::chrono::seconds(2);

std::atomic<int> tone_hz{0};
std::atomic<int> audio_level{AUDIO_LEVEL};  // the player's volume applied
// When the speaker last fell silent.
std::chrono::steady_clock::time_point silent_since;

// The audio thread's fill: a square wave at the current tone.
void SDLCALL audio_fill(void*, Uint8* stream, int len) {
  static double phase = 0;
  int16_t* out = (int16_t*)stream;
  int n = len / (int)sizeof(int16_t);
  int hz = tone_hz.load(std::memory_order_relaxed);
  int16_t level = (int16_t)audio_level.load(std::memory_order_relaxed);
  if (hz <= 0 || level == 0) {
    std::memset(stream, 0, (size_t)len);
    phase = 0;
    return;
  }
  double step = (double)hz / AUDIO_RATE;
  for (int i = 0; i < n; i++) {
    out[i] = phase < 0.5 ? level : (int16_t)-level;
    phase += step;
    if (phase >= 1) phase -= 1;
  }
}

// A machine with no sound card at all: the ALSA driver (and sndio, which
// goes through it) could only fail, and on the way they print their
// complaints on the player's terminal.
bool no_sound_card() {
  FILE* f = std::fopen("/proc/asound/cards", "r");
  if (f == nullptr) return true;
  char line[128];
  bool none = std::fgets(line, sizeof line, f) == nullptr || std::strstr(line, "no soundcards") != nullptr;
  std::fclose(f);
  return none;
}

}  // namespace

SdlSpeaker::~SdlSpeaker() {
  // A program that ends without closegraph: the thread is stopped and
  // joined before the mutex and the condition it waits on go.
  stop();
}

// Opens the device and starts it; 0 when none could be had.
static unsigned open_audio_device() {
  SDL_AudioSpec want, have;
  SDL_zero(want);
  want.freq = AUDIO_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = audio_fill;
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id != 0) SDL_PauseAudioDevice(id, 0);
  return id;
}

bool SdlSpeaker::open_device() {
  unsigned id = open_audio_device();
  std::lock_guard<std::mutex> lock(m_);
  device_ = id;
  return id != 0;
}

void SdlSpeaker::start() {
  if (started_) return;
  started_ = true;
  if (std::getenv("SDL_AUDIODRIVER") == nullptr && no_sound_card()) {
    // A sound server may still play through the network or a plugin: try
    // every driver but those and the silent ones.
    std::string drivers;
    for (int n = 0; n < SDL_GetNumAudioDrivers(); n++) {
      std::string name = SDL_GetAudioDriver(n);
      if (name == "alsa" || name == "sndio" || name == "dummy" || name == "disk") continue;
      drivers += (drivers.empty() ? "" : ",") + name;
    }
    if (drivers.empty()) return;
    SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  audio_level.store(AUDIO_LEVEL * window_settings().volume / WindowSettings::volume_max);
  // Once here, to know there is a device; the thread closes it after the
  // first silence.
  if (!open_device()) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_);
    if (tone_hz.load() == 0) silent_since = std::chrono::steady_clock::now();
    stopping_ = false;
  }
  thread_ = std::thread([this] { run(); });
}

void SdlSpeaker::run() {
  std::unique_lock<std::mutex> lock(m_);
  while (!stopping_) {
    bool sounding = tone_hz.load() > 0;
    if (sounding && device_ == 0) {
      // Opening may take a while: tone() must not wait for it meanwhile.
      lock.unlock();
      bool opened = open_device();
      lock.lock();
      // A failed open leaves the game silent until its next tone.
      if (!opened) cv_.wait(lock);
      continue;
    }
    if (!sounding && device_ != 0) {
      auto due = silent_since + SILENCE_BEFORE_CLOSE;
      if (std::chrono::steady_clock::now() < due) {
        cv_.wait_until(lock, due);
        continue;
      }
      unsigned device = device_;
      device_ = 0;
      lock.unlock();
      SDL_CloseAudioDevice(device);
      lock.lock();
      continue;
    }
    cv_.wait(lock);
  }
  unsigned device = device_;
  device_ = 0;
  lock.unlock();
  if (device != 0) SDL_CloseAudioDevice(device);
}

void SdlSpeaker::stop() {
  if (!started_) return;
  started_ = false;
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(m_);
      stopping_ = true;
    }
    cv_.notify_one();
    thread_.join();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlSpeaker::tone(int hz) {
  {
    std::lock_guard<std::mutex> lock(m_);
    tone_hz.store(hz > 0 ? hz : 0);
    if (hz <= 0) silent_since = std::chrono::steady_clock::now();
  }
  if (thread_.joinable()) cv_.notify_one();
}
