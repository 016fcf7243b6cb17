// drop_embedded_addresses: an address that is only a piece of a longer address found in the
// same non-text file is most likely a fragment, so its keep flag is cleared.
//
// Sorting the entries longest first, joining them with blanks and dropping every entry whose
// first occurrence is not a whole token comes down to: an entry is dropped exactly when it occurs
// inside another entry of the set. Done literally that is quadratic, which a binary file holding
// tens of thousands of addresses turns into minutes; with one '@' in every entry the same
// question is a rectangle count over two sorted orders, which takes n log n.
#include <algorithm>
#include <numeric>
#include <string_view>
#include <vector>

#include "job/job_context.h"

namespace {

// The set's keys as text, in the set's order, beside the bytes that name them in the set.
struct SetKeys {
  QStringList text;
  std::vector<std::string_view> bytes;
  explicit SetKeys(const AddressSet &set) {
    text.reserve(qsizetype(set.size()));
    bytes.reserve(set.size());
    for (const AddressSet::Entry entry : set) {
      text << QString::fromUtf8(entry.key.data(), qsizetype(entry.key.size()));
      bytes.push_back(entry.key);
    }
  }
};

// The literal rule, for sets holding an entry without exactly one '@'.
void drop_embedded_by_joined_text(AddressSet &set, const SetKeys &keys) {
  std::vector<int> order(keys.bytes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return keys.text[a].size() > keys.text[b].size(); });
  QStringList sorted;
  for (int i : order) sorted << keys.text[i];
  const QString joined = QLatin1Char(' ') + sorted.join(QLatin1Char(' ')) + QLatin1Char(' ');
  for (int i : order) {
    const QString &key = keys.text[i];
    const qsizetype at = joined.indexOf(key);
    if (at < 1) continue;
    const qsizetype end = at + key.size();
    if (joined.at(at - 1) != QLatin1Char(' ') || end >= joined.size() || joined.at(end) != QLatin1Char(' '))
      set.insert(keys.bytes[size_t(i)], false);
  }
}

// Half-open block of a sorted list whose entries begin with prefix.
template <typename Key>
std::pair<int, int> block_with_prefix(const std::vector<int> &order, const Key &key_of, const QString &prefix) {
  const auto lo = std::lower_bound(order.begin(), order.end(), prefix,
                                   [&](int i, const QString &p) { return key_of(i) < p; });
  const auto hi = std::partition_point(lo, order.end(), [&](int i) { return key_of(i).startsWith(prefix); });
  return {int(lo - order.begin()), int(hi - order.begin())};
}

struct Fenwick {
  std::vector<int> tree;
  explicit Fenwick(int n) : tree(size_t(n) + 1, 0) {}
  void add(int i) {
    for (++i; i < int(tree.size()); i += i & -i) ++tree[size_t(i)];
  }
  int prefix(int n) const {  // count of added positions < n
    int sum = 0;
    for (; n > 0; n -= n & -n) sum += tree[size_t(n)];
    return sum;
  }
};

}  // namespace

void drop_embedded_addresses(AddressSet &set) {
  const SetKeys set_keys(set);
  const QStringList &keys = set_keys.text;
  const int n = int(keys.size());
  const size_t count = keys.size();
  std::vector<QString> reversed_local(count), domain(count);
  for (int i = 0; i < n; ++i) {
    const QString &key = keys[i];
    const qsizetype at = key.indexOf(QLatin1Char('@'));
    if (at < 0 || key.indexOf(QLatin1Char('@'), at + 1) >= 0) return drop_embedded_by_joined_text(set, set_keys);
    QString local = key.left(at);
    std::reverse(local.begin(), local.end());
    reversed_local[size_t(i)] = std::move(local);
    domain[size_t(i)] = key.mid(at + 1);
  }
  // With one '@' each, an entry sits inside another exactly when its local part ends the other's
  // local part and its domain begins the other's domain.
  auto by_local = [&](int i) -> const QString & { return reversed_local[size_t(i)]; };
  auto by_domain = [&](int i) -> const QString & { return domain[size_t(i)]; };
  std::vector<int> local_order(count), domain_order(count);
  std::iota(local_order.begin(), local_order.end(), 0);
  std::iota(domain_order.begin(), domain_order.end(), 0);
  std::sort(local_order.begin(), local_order.end(), [&](int a, int b) { return by_local(a) < by_local(b); });
  std::sort(domain_order.begin(), domain_order.end(), [&](int a, int b) { return by_domain(a) < by_domain(b); });
  std::vector<int> domain_rank(count);
  for (int r = 0; r < n; ++r) domain_rank[size_t(domain_order[size_t(r)])] = r;

  // Each entry asks how many entries fall into its rectangle; itself is always one of them.
  struct Query {
    int local_end, domain_lo, domain_hi, entry, sign;
  };
  std::vector<Query> queries;
  queries.reserve(size_t(n) * 2);
  for (int i = 0; i < n; ++i) {
    const auto [l_lo, l_hi] = block_with_prefix(local_order, by_local, reversed_local[size_t(i)]);
    const auto [d_lo, d_hi] = block_with_prefix(domain_order, by_domain, domain[size_t(i)]);
    queries.push_back({l_hi, d_lo, d_hi, i, +1});
    queries.push_back({l_lo, d_lo, d_hi, i, -1});
  }
  std::sort(queries.begin(), queries.end(), [](const Query &a, const Query &b) { return a.local_end < b.local_end; });
  std::vector<int> inside(count, 0);
  Fenwick points(n);
  int added = 0;
  for (const Query &q : queries) {
    while (added < q.local_end) points.add(domain_rank[size_t(local_order[size_t(added++)])]);
    inside[size_t(q.entry)] += q.sign * (points.prefix(q.domain_hi) - points.prefix(q.domain_lo));
  }
  for (int i = 0; i < n; ++i)
    if (inside[size_t(i)] > 1) set.insert(set_keys.bytes[size_t(i)], false);
}
