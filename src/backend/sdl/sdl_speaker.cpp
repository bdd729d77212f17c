// SPDX-License-Identifier: MIT
#include "backend/sdl/sdl_speaker.h"

#include <SDL.h>
#ifdef MIBO_HAVE_PULSE
#include <pulse/pulseaudio.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop/settings.h"

namespace {

const int AUDIO_RATE = 48000;
// 10 ms: the silent drivers (dummy, disk) wait whole milliseconds between
// buffers, so a buffer of a whole number of them keeps their pace.
const int AUDIO_SAMPLES = 480;
const int AUDIO_LEVEL = 3000;
// A change is rendered this long after the game made it: time enough for
// the buffer the fill is writing and the drift of a card whose clock runs
// apart from the game's during the longest tone.
const int64_t OUTPUT_DELAY_US = 40000;
// While silent, the map from samples to the game's time is set anew when
// it has drifted this far from the delay above; never while a tone sounds,
// so no tone's length changes.
const int64_t DRIFT_US = 2000;
// After a tone the device plays this much silence before it closes, so
// that the tone's end has left the card's buffers.
const int64_t TAIL_SAMPLES = AUDIO_RATE * 3 / 100;
// More changes than this waiting means no device is taking them.
const size_t MAX_CHANGES = 4096;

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

#ifdef MIBO_HAVE_PULSE
// The speaker's stream on a PulseAudio server, for when SDL has chosen its
// PulseAudio driver. SDL's closing of such a device waits for the server's
// next request for data, and a server whose sink has no card behind it
// (the null sink) asks for none for up to 2 s after a stream starts: the
// game's end and the speaker's next tone waited that long. Here the
// stream's requests are answered in libpulse's own thread, and closing
// disconnects the stream and ends that thread at once, whatever the server
// does.
class SdlSpeaker::Pulse {
 public:
  explicit Pulse(SdlSpeaker* speaker) : speaker_(speaker) {}
  ~Pulse() { close(); }
  Pulse(const Pulse&) = delete;
  Pulse& operator=(const Pulse&) = delete;

  bool open() {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) return false;
    pa_threaded_mainloop_lock(loop_);
    ctx_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "mibo");
    bool ok = ctx_ != nullptr;
    if (ok) {
      pa_context_set_state_callback(ctx_, on_context_state, this);
      ok = pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
           pa_threaded_mainloop_start(loop_) >= 0;
      started_ = ok;
    }
    pa_context_state_t cs = PA_CONTEXT_UNCONNECTED;
    while (ok && (cs = pa_context_get_state(ctx_)) != PA_CONTEXT_READY) {
      if (!PA_CONTEXT_IS_GOOD(cs)) ok = false;
      else pa_threaded_mainloop_wait(loop_);
    }
    if (ok) {
      pa_sample_spec sample;
      sample.format = PA_SAMPLE_S16NE;
      sample.rate = AUDIO_RATE;
      sample.channels = 1;
      stream_ = pa_stream_new(ctx_, "speaker", &sample, nullptr);
      ok = stream_ != nullptr;
    }
    if (ok) {
      pa_stream_set_state_callback(stream_, on_stream_state, this);
      pa_stream_set_write_callback(stream_, on_write, this);
      // Two of SDL's buffers in the server, asked for one at a time, as
      // the SDL device would.
      pa_buffer_attr attr;
      attr.maxlength = (uint32_t)-1;
      attr.tlength = (uint32_t)(2 * AUDIO_SAMPLES * sizeof(int16_t));
      attr.prebuf = (uint32_t)-1;
      attr.minreq = (uint32_t)(AUDIO_SAMPLES * sizeof(int16_t));
      attr.fragsize = (uint32_t)-1;
      ok = pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) >= 0;
    }
    pa_stream_state_t ss = PA_STREAM_UNCONNECTED;
    while (ok && (ss = pa_stream_get_state(stream_)) != PA_STREAM_READY) {
      if (!PA_STREAM_IS_GOOD(ss)) ok = false;
      else pa_threaded_mainloop_wait(loop_);
    }
    pa_threaded_mainloop_unlock(loop_);
    if (!ok) close();
    return ok;
  }

  // The stream disconnected and libpulse's thread joined: no callback runs
  // after this.
  void close() {
    if (loop_ == nullptr) return;
    pa_threaded_mainloop_lock(loop_);
    if (stream_ != nullptr) {
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
      stream_ = nullptr;
    }
    if (ctx_ != nullptr) {
      pa_context_set_state_callback(ctx_, nullptr, nullptr);
      pa_context_disconnect(ctx_);
      pa_context_unref(ctx_);
      ctx_ = nullptr;
    }
    pa_threaded_mainloop_unlock(loop_);
    if (started_) pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
    started_ = false;
  }

 private:
  static void on_context_state(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<Pulse*>(self)->loop_, 0);
  }
  static void on_stream_state(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<Pulse*>(self)->loop_, 0);
  }
  static void on_write(pa_stream* s, size_t nbytes, void* self) {
    Pulse* p = static_cast<Pulse*>(self);
    while (nbytes >= sizeof(int16_t)) {
      size_t n = std::min(nbytes / sizeof(int16_t), sizeof p->buf_ / sizeof p->buf_[0]);
      p->speaker_->fill(p->buf_, (int)n);
      if (pa_stream_write(s, p->buf_, n * sizeof(int16_t), nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      nbytes -= n * sizeof(int16_t);
    }
  }

  SdlSpeaker* const speaker_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* ctx_ = nullptr;
  pa_stream* stream_ = nullptr;
  bool started_ = false;
  int16_t buf_[AUDIO_SAMPLES];
};
#else
class SdlSpeaker::Pulse {
 public:
  explicit Pulse(SdlSpeaker*) {}
  bool open() { return false; }
  void close() {}
};
#endif

SdlSpeaker::SdlSpeaker(std::chrono::steady_clock::time_point epoch)
    : epoch_(epoch), trace_(std::getenv("MIBO_SPEAKER_TRACE") != nullptr) {}

SdlSpeaker::~SdlSpeaker() {
  // A program that ends without closegraph: the device is closed and the
  // thread joined here, before the speaker they use is gone.
  stop();
}

// The device, SDL's or the PulseAudio stream, opened for a tone: a number
// other than 0, or 0 if none could be had.
unsigned SdlSpeaker::open_device() {
  if (pulse_) {
    pulse_stream_.reset(new Pulse(this));
    if (pulse_stream_->open()) return PULSE_DEVICE;
    pulse_stream_.reset();
  }
  SDL_AudioSpec want, have;
  SDL_zero(want);
  want.freq = AUDIO_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = AUDIO_SAMPLES;
  want.callback = fill_thunk;
  want.userdata = this;
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  return id;
}

void SdlSpeaker::close_device(unsigned id) {
  if (id == PULSE_DEVICE) {
    pulse_stream_.reset();
  } else {
    SDL_CloseAudioDevice(id);
  }
}

uint64_t SdlSpeaker::now_us() const {
  return (uint64_t)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                         epoch_)
      .count();
}

int64_t SdlSpeaker::sample_of(uint64_t at_us) const {
  double us = (double)((int64_t)at_us - base_us_);
  return base_pos_ + (int64_t)std::llround(us * AUDIO_RATE / 1e6);
}

void SdlSpeaker::fill_thunk(void* self, uint8_t* stream, int len) {
  static_cast<SdlSpeaker*>(self)->fill((int16_t*)stream, len / (int)sizeof(int16_t));
}

void SdlSpeaker::fill(int16_t* out, int n) {
  std::lock_guard<std::mutex> lock(m_);
  if (device_ == 0) {
    // The device is opening (a PulseAudio stream asks for its first data
    // then, as an SDL device plays silence until it is unpaused) or
    // closing: what waits is for the device once open.
    std::memset(out, 0, (size_t)n * sizeof(int16_t));
    return;
  }
  if (hz_ == 0) {
    // Silent: the sample about to be written stands for the game's time
    // OUTPUT_DELAY_US ago, or for the first change waiting if that is
    // older (a device that took long to open), so that it sounds whole.
    int64_t want = (int64_t)now_us() - OUTPUT_DELAY_US;
    if (!changes_.empty()) want = std::min(want, (int64_t)changes_.front().at_us);
    int64_t at = base_us_ + (int64_t)((double)(pos_ - base_pos_) * 1e6 / AUDIO_RATE);
    if (fresh_ || std::llabs(at - want) > DRIFT_US) {
      base_us_ = want;
      base_pos_ = pos_;
      fresh_ = false;
    }
  }
  double step = hz_ > 0 ? (double)hz_ / AUDIO_RATE : 0;
  for (int i = 0; i < n; i++, pos_++) {
    while (!changes_.empty() && sample_of(changes_.front().at_us) <= pos_) {
      if (changes_.front().hz != hz_) {
        hz_ = changes_.front().hz;
        phase_ = 0;
        step = (double)hz_ / AUDIO_RATE;
        if (hz_ == 0) silent_from_ = pos_;
      }
      changes_.pop_front();
    }
    if (hz_ == 0) {
      out[i] = 0;
      continue;
    }
    out[i] = (int16_t)(phase_ < 0.5 ? level_ : -level_);
    phase_ += step;
    if (phase_ >= 1) phase_ -= 1;
  }
  if (hz_ == 0 && changes_.empty() && pos_ - silent_from_ >= TAIL_SAMPLES && !close_asked_) {
    close_asked_ = true;
    cv_.notify_one();
  }
}

void SdlSpeaker::start() {
  if (started_) return;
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
  // Once here, to know there is a device at all.
  SDL_AudioSpec want, have;
  SDL_zero(want);
  want.freq = AUDIO_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = AUDIO_SAMPLES;
  want.callback = nullptr;
  SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (probe == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  SDL_CloseAudioDevice(probe);
  const char* driver = SDL_GetCurrentAudioDriver();
  pulse_ = driver != nullptr && std::strcmp(driver, "pulseaudio") == 0;
  std::lock_guard<std::mutex> lock(m_);
  level_ = AUDIO_LEVEL * window_settings().volume / WindowSettings::volume_max;
  started_ = true;
  stopping_ = false;
  // A tone asked for before now starts with the thread; the tones that
  // ended before are gone.
  changes_.clear();
  if (last_hz_ > 0) changes_.push_back(Change{now_us(), last_hz_});
  wanted_ = last_hz_ > 0;
  thread_ = std::thread([this] { run(); });
}

void SdlSpeaker::run() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    cv_.wait(lock, [this] { return stopping_ || wanted_; });
    if (stopping_) break;
    // Opening may take a while: tone() must not wait for it meanwhile.
    lock.unlock();
    unsigned id = open_device();
    lock.lock();
    if (id == 0) {
      // The game stays silent until its next tone.
      changes_.clear();
      last_hz_ = 0;
      wanted_ = false;
      continue;
    }
    device_ = id;
    fresh_ = true;
    hz_ = 0;
    pos_ = 0;
    silent_from_ = 0;
    close_asked_ = false;
    if (id != PULSE_DEVICE) {
      lock.unlock();
      SDL_PauseAudioDevice(id, 0);
      lock.lock();
    }
    for (;;) {
      cv_.wait(lock, [this] { return stopping_ || close_asked_; });
      if (stopping_ || changes_.empty()) break;
      // A tone came after the fill asked: it plays on.
      close_asked_ = false;
    }
    device_ = 0;
    wanted_ = false;
    lock.unlock();
    close_device(id);
    lock.lock();
    if (stopping_) break;
  }
}

void SdlSpeaker::stop() {
  {
    std::lock_guard<std::mutex> lock(m_);
    if (!started_) return;
    started_ = false;
    stopping_ = true;
  }
  cv_.notify_one();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(m_);
  changes_.clear();
  last_hz_ = 0;
  wanted_ = false;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::tone(int hz, uint64_t at_us) {
  if (hz < 0) hz = 0;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (hz == last_hz_) return;
    last_hz_ = hz;
    if (trace_) std::fprintf(stderr, "speaker %d at %llu us\n", hz, (unsigned long long)at_us);
    while (changes_.size() >= MAX_CHANGES) changes_.pop_front();
    changes_.push_back(Change{at_us, hz});
    if (hz > 0 && !wanted_ && started_) {
      wanted_ = true;
      wake = true;
    }
  }
  if (wake) cv_.notify_one();
}
