#version 330 core
// Luma, U and V planes made RGB by the arithmetic of the plain YUV table
// (limited-range BT.601, each channel cut to a whole level), for frames whose
// table is nothing else: what the table holds at every point, not only at its
// nodes, without a 3D lookup. c3 = (threshold, softness, key on), c4 = (key
// U, key V) as in color_grade_chromakey.
in vec4 vColour;
in vec2 vTex[7];
uniform sampler2D s0, s1, s2;
uniform vec4 c[32];
out vec4 fragColour;
float KeyAlpha(float u, float v) {
  float d = abs((u - c[4].x) + (v - c[4].y)) * 0.5;
  return d - c[3].x >= 0.0 ? vColour.a : d * d * c[3].y * c[3].y * vColour.a;
}
void main() {
  float luma = texture(s0, vTex[0]).r;
  float u = texture(s1, vTex[0]).r;
  float v = texture(s2, vTex[0]).r;
  float d = 1.1643835616438356 * (luma * 255.0 - 16.0);
  float cu = u * 255.0 - 128.0, cv = v * 255.0 - 128.0;
  vec3 rgb = vec3(d + 1.596 * cv, d - 0.813 * cv - 0.391 * cu, d + 2.018 * cu);
  vec3 colour = clamp(floor(rgb), 0.0, 255.0) / 255.0;
  fragColour = vec4(colour, c[3].z > 0.5 ? KeyAlpha(u, v) : vColour.a);
}
