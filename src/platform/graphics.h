// SPDX-License-Identifier: MIT
// The graphics layer: the operations the game draws with, under the names of
// the DOS graphics library it was written for, on one 8-bit 640 x 480
// framebuffer holding palette numbers 0..15.
#pragma once
#include <cstdint>

enum { SCREEN_W = 640, SCREEN_H = 480 };

// Start-up and shut-down.
int registerbgidriver(void (*driver)(void));   // >= 0 on success, negative error code
void egavga_driver(void);                      // the driver built into the program
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);  // opens 640 x 480
int graphresult(void);                         // 0 = success; reading it clears it
const char* grapherrormsg(int errorcode);      // the message of a result code
void closegraph(void);                         // gives the screen back

// Colors and styles. Only the low four bits of a color count.
void setcolor(int color);                      // lines, outlines and text
int getcolor(void);                            // the drawing color
void setfillstyle(int pattern, int color);     // the game always uses pattern 1 (solid)
void settextstyle(int font, int direction, int charsize);   // font 0; 0 across, 1 upward; cell 8 * size
void settextjustify(int horiz, int vert);      // (0,2) left/top, (2,2) right/top

// Drawing. Off-screen pixels are clipped.
void bar(int left, int top, int right, int bottom);    // filled, corners inclusive, no outline
void line(int x1, int y1, int x2, int y2);             // both end points drawn
void rectangle(int left, int top, int right, int bottom);   // outline only
void circle(int x, int y, int radius);                 // outline
void fillellipse(int x, int y, int xradius, int yradius);   // fill color inside, drawing color round
void drawpoly(int numpoints, const int* polypoints);   // x0,y0,x1,y1,...
void fillpoly(int numpoints, const int* polypoints);   // filled, border in the drawing color
void outtextxy(int x, int y, const char* textstring);  // only the glyph pixels are set
unsigned getpixel(int x, int y);                       // palette number; 0 off the screen
void putpixel(int x, int y, int color);

// Saving and restoring a screen rectangle.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);   // imagesize bytes
void putimage(int left, int top, const void* bitmap, int op);   // op 0 = copy
