# median(s): the median of the numbers in the text s, separated by spaces;
# sets lo and hi to the lowest and the highest. The benchmark scripts put
# this before their own awk programs.
function median(s,   v, k, i, j, x) {
  k = split(s, v, " ")
  for (i = 2; i <= k; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
  lo = v[1]; hi = v[k]
  return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
}
