// Bars, bevelled boxes, window frames and the emblem.
#pragma once
#include <cstdint>

void banda(int16_t x_stg, int16_t y_sus, int16_t x_dr, int16_t y_jos, int16_t culoare);
void lateral(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
             int16_t x4, int16_t y4, int16_t cul);
void tasta(int16_t x1, int16_t x2, int16_t x3, int16_t x4, int16_t y1, int16_t y2,
           int16_t y3, int16_t y4, int16_t c1, int16_t c2, int16_t c3);
void fereastra(int16_t x1, int16_t x2, int16_t y1, int16_t y2, int16_t d, int16_t c1,
               int16_t c2, int16_t c3, int16_t c4, int16_t c5);
void blazon(int16_t cul, int16_t k, int16_t x, int16_t y);
