#version 450 core
// "REDA" glitch: type 0 passes the picture through; 1 squeezes it into 8-bit colour clash
// (two of eight palette colours per 8x8 cell), 2 into four colours (black, blue, green, red),
// 3 into dithered monochrome. Each type dithers with the tiled threshold texture; "rand" shifts
// random rows at "freq" changes a second, "gamma" shapes the picture before it is quantised.

in vec2 texCoord;
out vec4 fragColor;

uniform float g_time;
uniform sampler2D t_texture0;
uniform sampler2D t_texture0_nearest;
uniform sampler2D t_bluenoise;
uniform float g_glrand;
uniform float g_glfreq;
uniform float g_glgamma;
uniform int g_overlay;
uniform ivec3 g_resolution;

float hash(vec2 p) {
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

const vec3 clashPalette[8] = vec3[](vec3(0.0), vec3(0.0, 0.0, 0.85), vec3(0.85, 0.0, 0.0),
                                    vec3(0.85, 0.0, 0.85), vec3(0.0, 0.85, 0.0),
                                    vec3(0.0, 0.85, 0.85), vec3(0.85, 0.85, 0.0), vec3(0.85));
const vec3 fourColours[4] = vec3[](vec3(0.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 1.0, 0.0),
                                   vec3(1.0, 0.0, 0.0));

vec3 shape(vec3 c) {
    return pow(clamp(c, 0.0, 1.0), vec3(g_glgamma > 0.0 ? g_glgamma : 1.0));
}

void main(void) {
    vec2 res = vec2(max(g_resolution.xy, ivec2(1)));
    if (g_overlay <= 0 || g_overlay > 3) {
        fragColor = texture(t_texture0, texCoord);
        return;
    }
    // Blocky pixels of a 256-wide machine, rows shifted now and then.
    vec2 cells = vec2(256.0, 256.0 * res.y / res.x);
    vec2 pixel = floor(texCoord * cells);
    float tick = floor(g_time * max(g_glfreq, 0.0));
    float row = floor(pixel.y / 8.0);
    if (hash(vec2(row, tick)) < g_glrand) pixel.x += floor((hash(vec2(tick, row)) - 0.5) * 32.0);
    vec2 uv = (pixel + 0.5) / cells;
    vec3 c = shape(texture(t_texture0_nearest, uv).rgb);
    float threshold = texture(t_bluenoise, pixel / vec2(textureSize(t_bluenoise, 0))).r;

    vec3 outColor;
    if (g_overlay == 1) {
        // Colour clash: the cell's average picks ink and paper, the pixel picks between them.
        vec2 cell = floor(pixel / 8.0) * 8.0 + 4.0;
        vec3 avg = shape(textureLod(t_texture0, cell / cells, 3.0).rgb);
        int ink = 0, paper = 0;
        float best = 1e9, second = 1e9;
        for (int i = 0; i < 8; ++i) {
            float d = distance(avg, clashPalette[i]);
            if (d < best) { second = best; paper = ink; best = d; ink = i; }
            else if (d < second) { second = d; paper = i; }
        }
        vec3 a = clashPalette[ink], b = clashPalette[paper];
        vec3 ab = b - a;
        float t = clamp(dot(c - a, ab) / max(dot(ab, ab), 1e-5), 0.0, 1.0);
        outColor = t > threshold ? b : a;
    } else if (g_overlay == 2) {
        int pick = 0;
        float best = 1e9;
        for (int i = 0; i < 4; ++i) {
            float d = distance(c + (threshold - 0.5) * 0.5, fourColours[i]);
            if (d < best) { best = d; pick = i; }
        }
        outColor = fourColours[pick];
    } else {
        float luma = dot(c, vec3(0.299, 0.587, 0.114));
        outColor = vec3(luma > threshold ? 1.0 : 0.0);
    }
    fragColor = vec4(outColor, 1.0);
}
