import { describe, expect, it } from "vitest";
import { axisOf, donutSlices, labelStep, linePointX, nearestIndex, scaleOf, sparkPoints, trendLine } from "./geometry";

describe("chart geometry", () => {
  it.each([
    [[-5, 12], { min: -5, max: 12 }],
    [[0.7, 0.9], { min: 0, max: 1 }],
    [[-8, -2], { min: -8, max: 1 }],
  ])("axis of %j", (values, axis) => {
    expect(axisOf(values)).toEqual(axis);
  });

  it("keeps negative values inside the plot", () => {
    const y = scaleOf(axisOf([-5, 12]), 268, 16);
    expect(y(-5)).toBe(268);
    expect(y(12)).toBe(16);
  });

  it.each([
    [0, 1, 339],
    [0, 5, 54],
    [4, 5, 624],
  ])("point %i of %i lies at %d", (i, n, x) => {
    expect(linePointX(i, n)).toBe(x);
  });

  it.each([
    [54, 5, 0],
    [350, 5, 2],
    [9999, 5, 4],
    [-50, 5, 0],
    [400, 1, 0],
  ])("pointer at %d over %d points hovers %d", (x, n, i) => {
    expect(nearestIndex(x, n)).toBe(i);
  });

  it.each([
    [10, 1],
    [16, 1],
    [17, 2],
    [100, 7],
  ])("labels every k-th of %i", (n, k) => {
    expect(labelStep(n)).toBe(k);
  });

  it("gives the third of 1, 1, 2 half the ring, less the gap", () => {
    const c = 2 * Math.PI * 52;
    const s = donutSlices([1, 1, 2]);
    expect(s[2]!.start).toBeCloseTo(c / 2);
    expect(s[2]!.length).toBeCloseTo(c / 2 - 2.5);
  });

  it("never paints a slice smaller than the gap (it would fill the ring)", () => {
    const s = donutSlices([1000, 0.001, -3]);
    expect(s.map((x) => x.index)).toEqual([0]);
    expect(s.every((x) => x.length > 0)).toBe(true);
  });

  it.each([
    [[[0, 1], [1, 3], [2, 5]], { a: 2, b: 1 }],
    [[[2, 1], [2, 5]], null],
    [[[1, 1]], null],
  ])("trend of %j", (points, line) => {
    expect(trendLine(points as Array<[number, number]>)).toEqual(line);
  });

  it("draws a flat sparkline at the bottom and one point at the left", () => {
    expect(sparkPoints([3, 3])).toEqual([[0, 22], [140, 22]]);
    expect(sparkPoints([5])).toEqual([[0, 22]]);
    expect(sparkPoints([0, 10])[1]).toEqual([140, 2]);
  });
});
