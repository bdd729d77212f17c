// SPDX-License-Identifier: MIT
// The baseline of the sound benchmark (tools/sound_bench.sh): SDL's audio
// alone, one device open for as long as the program runs, playing silence
// in the game's format, and nothing else. Ends on SIGTERM or SIGINT.
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

volatile std::sig_atomic_t ended = 0;

void on_signal(int) { ended = 1; }

void SDLCALL silence(void*, Uint8* stream, int len) { std::memset(stream, 0, (size_t)len); }

}  // namespace

int main(int, char**) {
  std::signal(SIGTERM, on_signal);
  std::signal(SIGINT, on_signal);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "sdl_open_device: %s\n", SDL_GetError());
    return 1;
  }
  SDL_AudioSpec want, have;
  SDL_zero(want);
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 480;
  want.callback = silence;
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    std::fprintf(stderr, "sdl_open_device: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_PauseAudioDevice(id, 0);
  while (!ended) SDL_Delay(100);
  SDL_CloseAudioDevice(id);
  SDL_Quit();
  return 0;
}
