// Construction of the physics grid for short queries.
#include "engine/detail/Grid.h"

namespace engine::detail {

namespace {
// Items touching more cells than this go to the list tested by every query.
constexpr int kMaxCellsPerItem = 16;
}  // namespace

// Rebuilds the whole grid in one go: pick a cell size, size the grid, then count, sum and fill, so
// each cell's items lie side by side in entries_. With no items it leaves start_ and big_ empty,
// which makes overlap report nothing.
void Grid::build(const std::vector<Bounds>& bounds, const std::vector<uint32_t>& items) {
  start_.clear();
  entries_.clear();
  big_.clear();
  // Sized by bounds, not items, because stamps are indexed by item index. Zero stamps with query_
  // at 0 mean the first query, numbered 1, finds nothing already reported.
  mark_.assign(bounds.size(), 0);
  query_ = 0;
  if (items.empty())
    return;
  // Cells about the size of a typical item: the median of their largest extents.
  std::vector<float> extents;
  extents.reserve(items.size());
  box_ = bounds[items[0]];
  for (uint32_t i : items) {
    const Bounds& b = bounds[i];
    Vec3 e = b.max - b.min;
    extents.push_back(std::max({e.x, e.y, e.z}));
    box_ = {{std::min(box_.min.x, b.min.x), std::min(box_.min.y, b.min.y), std::min(box_.min.z, b.min.z)},
            {std::max(box_.max.x, b.max.x), std::max(box_.max.y, b.max.y), std::max(box_.max.z, b.max.z)}};
  }
  // Only the middle element has to land in place. For extents {1, 2, 5, 9} index 2 gives 5; the
  // floor of 1e-3 keeps zero-sized items from causing a division by zero.
  std::nth_element(extents.begin(), extents.begin() + extents.size() / 2, extents.end());
  cell_ = std::max(extents[extents.size() / 2], 1e-3f);
  Vec3 span = box_.max - box_.min;
  // Ten items allow 704 cells. Counting in double lets a huge span be compared before anything is
  // narrowed to int.
  const double maxCells = 64.0 * static_cast<double>(items.size()) + 64.0;
  for (;;) {  // widen the cells until the grid stays small
    double nx = std::max(1.0, std::ceil(static_cast<double>(span.x) / cell_));
    double ny = std::max(1.0, std::ceil(static_cast<double>(span.y) / cell_));
    double nz = std::max(1.0, std::ceil(static_cast<double>(span.z) / cell_));
    if (nx * ny * nz <= maxCells) {
      n_[0] = static_cast<int>(nx);
      n_[1] = static_cast<int>(ny);
      n_[2] = static_cast<int>(nz);
      break;
    }
    cell_ *= 2;
  }
  // Must be set before the cellOf calls below, which multiply by it.
  inv_ = 1.0f / cell_;
  const size_t cells = static_cast<size_t>(n_[0]) * n_[1] * n_[2];
  start_.assign(cells + 1, 0);
  struct Range {
    int lo[3], hi[3];
  };
  std::vector<Range> ranges(items.size());
  // The index formula, x fastest and then y and z, has to match the one in overlap.
  auto forCells = [&](const Range& r, auto&& visit) {
    for (int z = r.lo[2]; z <= r.hi[2]; ++z)
      for (int y = r.lo[1]; y <= r.hi[1]; ++y)
        for (int x = r.lo[0]; x <= r.hi[0]; ++x)
          visit((static_cast<size_t>(z) * n_[1] + y) * n_[0] + x);
  };
  for (size_t k = 0; k < items.size(); ++k) {
    const Bounds& b = bounds[items[k]];
    Range& r = ranges[k];
    r = {{cellOf(b.min.x, box_.min.x, n_[0]), cellOf(b.min.y, box_.min.y, n_[1]),
          cellOf(b.min.z, box_.min.z, n_[2])},
         {cellOf(b.max.x, box_.min.x, n_[0]), cellOf(b.max.y, box_.min.y, n_[1]),
          cellOf(b.max.z, box_.min.z, n_[2])}};
    // A 2 x 2 x 4 block is 16 cells and stays in the grid; 2 x 3 x 3 is 18 and goes to big_.
    int count = (r.hi[0] - r.lo[0] + 1) * (r.hi[1] - r.lo[1] + 1) * (r.hi[2] - r.lo[2] + 1);
    if (count > kMaxCellsPerItem) {
      big_.push_back(items[k]);
      r.lo[0] = 1;  // marks the range empty for the passes below
      r.hi[0] = 0;
      continue;
    }
    forCells(r, [&](size_t cell) { ++start_[cell + 1]; });
  }
  // Counts sit one slot late, so the running sum turns them into starts: cells holding 2, 0 and 1
  // items give 0, 2, 2, 3.
  for (size_t c = 0; c < cells; ++c)
    start_[c + 1] += start_[c];
  entries_.resize(start_[cells]);
  // Write cursors are a copy, since overlap needs start_ unchanged to find where each cell begins
  // and ends.
  std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
  for (size_t k = 0; k < items.size(); ++k)
    forCells(ranges[k], [&](size_t cell) { entries_[fill[cell]++] = items[k]; });
}

}  // namespace engine::detail
