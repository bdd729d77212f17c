// SPDX-License-Identifier: MIT
#include "state/globals.h"

#include <cstring>

int16_t tabela[9][9];
int16_t tabelb[9][9];
int16_t tabelc[9][9];
int16_t tab[3];

int16_t scor;
int16_t selectat;
int16_t yyy;
int16_t iesire;
int16_t al;
int16_t negr;
int16_t negru;
uint32_t q;

int16_t sunet;
int16_t next;

bool figure_marks = false;

struct time ttt, tt;

char nume[10][11];
int16_t pct[10];
char bb[11];

int16_t xm, ym, buton;

// The start values, and the only place they are written. The sound starts
// off: the main screen switches it on as it is drawn.
void globals_start(void) {
  std::memset(tabela, 0, sizeof tabela);
  std::memset(tabelb, 0, sizeof tabelb);
  std::memset(tabelc, 0, sizeof tabelc);
  std::memset(tab, 0, sizeof tab);
  scor = 0;
  selectat = 0;
  yyy = 0;
  iesire = 1;
  al = 7;
  negr = 50;
  negru = 1;
  q = 0;
  sunet = 0;
  next = 1;
  std::memset(&ttt, 0, sizeof ttt);
  std::memset(&tt, 0, sizeof tt);
  std::memset(nume, 0, sizeof nume);
  std::memset(pct, 0, sizeof pct);
  std::memset(bb, 0, sizeof bb);
  xm = ym = buton = 0;
}
