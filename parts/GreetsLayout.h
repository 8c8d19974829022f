#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

// Camera of one greetings frame, driven by the part's own clock T.
struct GreetsCamera {
    glm::vec3 eye{0.0f};
    // Pure rotation: the cards are placed relative to the eye.
    glm::mat4 view{1.0f};
    glm::mat4 proj{1.0f};
};

GreetsCamera greetsCamera(float clock, float targetY, float aspect);

// Fly-in delay of card `index` of `count`: rows of two wait 0.15 s each, in list order, or in
// reverse order when "greets#indexme" is above 0.5.
float greetsDelay(int index, int count, float indexme);
// Sideways spread factor: huge before the delay, 1 a second after it, falling towards 0.
float greetsSpread(float clock, float delay);
// Offset of card `index` from the list's base: even cards left, odd right, rows 0.4 apart.
glm::vec3 greetsOffset(int index, float spread);
// The flickering pseudo-random pick r (0 to count - 1) of card `index` at demo time `time`;
// the card reads "diver" while "greets#diver" is above 0.5 and above r. Needs count > 0.
std::uint32_t greetsPick(int index, double time, int count);
bool greetsShowsDiver(float diver, std::uint32_t pick);

// The names of a greets list file: its "greets" array of strings. Throws std::runtime_error
// "unable to load greets list!" when the file cannot be opened, and the JSON library's error
// when it is not such a document.
std::vector<std::string> readGreetsList(const std::string& path);
