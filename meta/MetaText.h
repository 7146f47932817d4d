#pragma once
// Texts of the text table for the meta screens, and the language switch's
// refresh of every label that shows one.
#include <string>

namespace eng { class Label; class Node; }

namespace MetaText {
// The text in the current language.
std::string Get(int index);
// Sets the label to that text; its font follows the language.
void Set(eng::Label* label, int index);
// Every text-table label and every font under `root` (inactive ones too)
// takes the current language.
void Relocalise(eng::Node* root);
// Opens a web or mail address; where nothing here can open it, a notice
// shows the address so the player can open it elsewhere. `what` names it in the log.
void OpenAddress(const std::string& url, const char* what);
// The notice of an address that could not be opened.
void ShowUnopenedAddress(const std::string& url);
// Grouped digits ("N0"): 1234567 -> "1,234,567".
std::string N0(long long value);
}  // namespace MetaText
