// PLACEHOLDER: scaffolding so the tree links; replaced by the real unit.
#include "draw/boxes.h"
void banda(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void lateral(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}
void tasta(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}
void fereastra(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}
void blazon(int16_t, int16_t, int16_t, int16_t) {}
