#pragma once
// Finding nodes by their tags and writing the scene tree as text: what scripted runs and tests use
// to reach a node and to show what a screen holds.
//
// A tag path is tags separated by "/": "10/3/2" is the child tagged 2 of the child tagged 3 of the
// root's child tagged 10. Tags are decimal integers (a leading minus allowed).
#include <string>
#include <vector>

namespace eng {

class Node;

// False (tags untouched) for an empty path, an empty step or a step that is not an integer.
bool parseTagPath(const std::string& text, std::vector<int>& tags);
// The node at the end of the path below root; null when a step is missing (or root is null).
eng::Node* findByTagPath(const eng::Node* root, const std::vector<int>& tags);
// The centre of a node's content box in world (design) points.
void nodeCentre(const eng::Node* node, float& x, float& y);

// A coordinate as the dumps and the touch messages write it: the shortest form ("160", "12.5").
std::string pointNumber(float v);

// One line a node, children indented by two spaces, in draw order:
//   Type tag=3 z=1 pos=(160,240) size=(100,50) visible=1 opacity=255 text="..." file="..."
// "(no scene)" for a null root.
std::string dumpTree(const eng::Node* root);

} // namespace eng
