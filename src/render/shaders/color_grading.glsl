#version 330 core
// A picture through two 3D tables on stages 1 and 2, mixed by c0.x. The
// tables map straight colours: a premultiplied texel is divided by its alpha
// before the lookup and multiplied again after, so a half-transparent picture
// is graded as its own colour (opaque texels are unchanged by this).
in vec4 vColour;
in vec2 vTex[7];
uniform sampler2D s0;
uniform sampler3D s1, s2;
uniform vec4 c[32];
out vec4 fragColour;
vec3 g(vec3 x) { return x * 0.96875 + 0.015625; }
void main() {
  vec4 colour = texture(s0, vTex[0]) * vColour;
  vec3 straight = colour.a > 0.0 ? clamp(colour.rgb / colour.a, 0.0, 1.0) : vec3(0.0);
  vec3 p = g(straight);
  fragColour = vec4(mix(texture(s1, p).rgb, texture(s2, p).rgb, c[0].x) * colour.a, colour.a);
}
