#pragma once
// A small scene that shows the drawing layer at work: a title, six pieces on
// a 3x2 board and a panel with a button. Stands in until the game's scenes do.
inline constexpr const char* kTestSceneName = "Test";
void BuildTestScene();
