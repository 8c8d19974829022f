#version 450 core
// Copies the video picture into the video part's scene, optionally through one of three effects
// picked by g_type and blended over the plain copy by g_typeMix:
//   0 plain copy
//   1 colour split: red and blue sampled g_typeScale pixels apart horizontally
//   2 mosaic: blocks of g_typeScale * 8 pixels
//   3 scan wave: rows pushed sideways by a sine running with g_time
// g_typeBias is added to the result's brightness.
in vec2 texCoord;
out vec4 fragColor;
uniform sampler2D t_texture0;
uniform float g_time;
uniform int g_type;
uniform float g_typeMix;
uniform float g_typeScale;
uniform float g_typeBias;
uniform ivec3 g_resolution;

vec3 effect(vec2 uv, vec2 pixel) {
    if (g_type == 1) {
        vec2 offset = vec2(g_typeScale * pixel.x, 0.0);
        return vec3(texture(t_texture0, uv - offset).r, texture(t_texture0, uv).g,
                    texture(t_texture0, uv + offset).b);
    }
    if (g_type == 2) {
        vec2 block = pixel * max(1.0, g_typeScale * 8.0);
        return texture(t_texture0, (floor(uv / block) + 0.5) * block).rgb;
    }
    if (g_type == 3) {
        float shift = sin(uv.y * 40.0 + g_time * 6.0) * g_typeScale * 4.0 * pixel.x;
        return texture(t_texture0, vec2(uv.x + shift, uv.y)).rgb;
    }
    return texture(t_texture0, uv).rgb;
}

void main() {
    vec2 pixel = 1.0 / vec2(max(g_resolution.xy, ivec2(1)));
    vec3 plain = texture(t_texture0, texCoord).rgb;
    vec3 color = mix(plain, effect(texCoord, pixel), clamp(g_typeMix, 0.0, 1.0));
    fragColor = vec4(max(color + g_typeBias, 0.0), 1.0);
}
