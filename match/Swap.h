#pragma once
// The swap. Every cell carries a collider; its press, enter and release go to
// the piece standing on the cell, and the release always to the piece that took
// the press. A press arms a swap, sliding onto one of the four straight
// neighbours starts it (the level driver's Switching, defined with the gesture
// in Swap.cpp); nothing happens unless the level is playing and idle.
class Board;
class Item;

class PieceInput {
 public:
  // Gives the cell its collider (once).
  static void Bind(Board* cell);
  static void Press(Item* piece);
  static void PressCell(Board* cell);
  static void Enter(Item* piece);
  static void Release(Item* piece);
};
