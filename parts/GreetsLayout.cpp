/*
 * Places the greetings cards and moves their camera from the part's clock. greetsCamera gives a
 * swaying eye and a pure rotation. Each card's delay, spread and offset derive from its index, so
 * the delay comes first, then the spread from the clock, then the offset from the spread.
 * greetsPick and greetsShowsDiver decide per frame whether a card shows the word diver.
 * readGreetsList loads the names from a JSON file.
 */
#include "parts/GreetsLayout.h"

#include "nodes/postfxNodeSupport.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

GreetsCamera greetsCamera(float clock, float targetY, float aspect) {
    double t = clock;
    GreetsCamera camera;
    camera.eye = glm::vec3(glm::dvec3(
        2.0 * std::sin(0.8 * t), 2.0 * std::cos(0.7 * t) + static_cast<double>(targetY), -0.5));
    float ax = static_cast<float>(0.2 * std::sin(0.77 * t));
    float ay = static_cast<float>(-0.2 * std::sin(0.84 * t));
    float az = static_cast<float>(0.3 * std::sin(0.4 * t) * std::cos(0.7 * t) * std::sin(0.3 * t));
    glm::mat4 identity(1.0f);
    glm::mat4 rx = glm::rotate(identity, ax, glm::vec3(1.0f, 0.0f, 0.0f));
    glm::mat4 ry = glm::rotate(identity, ay, glm::vec3(0.0f, 1.0f, 0.0f));
    glm::mat4 rz = glm::rotate(identity, az, glm::vec3(0.0f, 0.0f, 1.0f));
    // Applied to a point, the x rotation acts first, then y, then z.
    camera.view = rz * ry * rx;
    // 45 taken as radians: the look of the part depends on it (58.31 degrees vertically).
    camera.proj = glm::perspectiveRH_ZO(45.0f, aspect, 0.1f, 100.0f);
    return camera;
}

float greetsDelay(int index, int count, float indexme) {
    int h = indexme > 0.5f ? count - index : index;
    // Integer division pairs the cards: indices 4 and 5 both wait 0.15 * 2 = 0.3 s. With indexme
    // above 0.5 and count 6, index 0 becomes 6 and waits 0.45 s.
    return 0.15f * static_cast<float>(h / 2);
}

float greetsSpread(float clock, float delay) {
    // The floor keeps pow finite before the delay has passed, where the factor is 0.0001^-0.7,
    // about 631.
    float wait = std::max(clock - delay, 0.0001f);
    return static_cast<float>(1.0 / std::pow(static_cast<double>(wait), 0.7));
}

glm::vec3 greetsOffset(int index, float spread) {
    // Even indices get -0.5 and odd ones +0.5, times spread + 0.3; with spread 1 that is -0.65 or
    // +0.65.
    return {(static_cast<float>(index % 2) - 0.5f) * (spread + 0.3f),
            -0.4f * static_cast<float>(index / 2), 0.0f};
}

std::uint32_t greetsPick(int index, double time, int count) {
    // The 21 * index + 8 t step saturates instead of overflowing for absurd times, and the
    // product wraps in unsigned arithmetic, which is what 32-bit signed wrapping gives.
    int m = truncateToInt(21.0 * index + 8.0 * time);
    auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(m) * 3151u);
    // Example: index 0 at time 0.25 gives m = 2, product 6302 and h = 6302. With count 10, the
    // pick is 2.
    std::int32_t h = product % 12411;
    return static_cast<std::uint32_t>(h) % static_cast<std::uint32_t>(count);
}

bool greetsShowsDiver(float diver, std::uint32_t pick) {
    // A pick of 0 shows the word as soon as diver passes 0.5, while a pick of 3 needs diver above
    // 3.
    return diver > 0.5f && diver > static_cast<float>(pick);
}

std::vector<std::string> readGreetsList(const std::string& path) {
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("unable to load greets list!");
    nlohmann::json list = nlohmann::json::parse(file);
    // at throws when the key is missing, and get throws when the value is not an array of strings.
    return list.at("greets").get<std::vector<std::string>>();
}
