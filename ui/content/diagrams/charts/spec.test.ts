import { describe, expect, it } from "vitest";
import { convertMermaidChart, parseChartFence } from "./spec";
import { formatNumber, niceCeiling, valueRange } from "./numbers";

describe("chart fence validation", () => {
  it.each([
    ['{"type":"line","y":[1,2,3]}', "line"],
    ['{"type":"bars","items":[["a",1]]}', "bars"],
    ['{"type":"columns","items":[["a",-1],["b",2]]}', "columns"],
    ['{"type":"donut","items":[["a",1]],"center":"4"}', "donut"],
    ['{"type":"scatter","points":[[1,2]],"trend":true}', "scatter"],
    ['{"type":"sparks","items":[{"label":"a","value":"1","points":[1,2],"delta":"+1"}]}', "sparks"],
  ])("accepts %s", (text, type) => {
    expect(parseChartFence(text)?.type).toBe(type);
  });

  it.each([
    ['{"type":"pie","items":[["a",1]]}', "pie is not a fence chart"],
    ['[{"type":"line","y":[1]}]', "a list"],
    ['{"type":"line","y":[]}', "empty y"],
    ['{"type":"line","y":[1,"2"]}', "text among numbers"],
    ['{"type":"bars","items":[["a"]]}', "pair missing its number"],
    ['{"type":"bars","items":[[1,2]]}', "label not text"],
    ['{"type":"scatter","points":[[1]]}', "point with one coordinate"],
    ['{"type":"sparks","items":[{"label":"a","points":[1]}]}', "spark without value"],
    ['{"type":"line","y":[1,2]', "not JSON"],
  ])("refuses %s (%s)", (text) => {
    expect(parseChartFence(text)).toBeNull();
  });

  it("keeps only text optionals", () => {
    expect(parseChartFence('{"type":"bars","items":[["a",1]],"title":7,"unit":"ms"}')).toEqual({
      type: "bars",
      items: [["a", 1]],
      unit: "ms",
    });
  });
});

describe("mermaid pie to donut", () => {
  it("converts a pie with a title and sums the centre", () => {
    expect(convertMermaidChart('pie title Pets\n  "Dogs" : 1\r\n"Cats":1\r"Rats" : 2')).toEqual({
      type: "donut",
      title: "Pets",
      items: [["Dogs", 1], ["Cats", 1], ["Rats", 2]],
      center: "4",
      centerSub: "total",
    });
  });

  it.each([
    ['pie\n"A" : 1.2.3', "not a finite number"],
    ["pie\ntitle Nothing", "no items"],
    ['pies\n"A": 1', "not the word pie"],
  ])("gives none for %s (%s)", (src) => {
    expect(convertMermaidChart(src)).toBeNull();
  });

  it("reads showData titles", () => {
    expect(convertMermaidChart('pie showData title Share\n"A": 3')).toMatchObject({ title: "Share" });
  });
});

describe("mermaid xychart", () => {
  it("turns a bar series into columns with unquoted categories", () => {
    const src = 'xychart-beta\ntitle "Sales"\nx-axis "Month" ["Jan", "Feb", Mar]\ny-axis "USD" 0 --> 100\nbar [1, 2, 3]';
    expect(convertMermaidChart(src)).toEqual({
      type: "columns",
      title: "Sales",
      items: [["Jan", 1], ["Feb", 2], ["Mar", 3]],
    });
  });

  it("turns a line series into a line with numeric categories and labels", () => {
    const src = 'xychart\nx-axis "Year" [2020, 2021]\ny-axis "Users"\nline "u" [5, 7]';
    expect(convertMermaidChart(src)).toEqual({
      type: "line",
      x: [2020, 2021],
      y: [5, 7],
      xLabel: "Year",
      yLabel: "Users",
    });
  });

  it("labels by index when the categories do not match the values", () => {
    expect(convertMermaidChart("xychart\nx-axis [a, b]\nline [1, 2, 3]")).toMatchObject({ x: [0, 1, 2] });
  });

  it.each([
    ["xychart\nline [1]\nbar [2]", "two series"],
    ["xychart\nline [1]\nlegend off", "unknown line"],
    ["xychart\nline [1, x]", "non-number value"],
    ["xychart\nx-axis [ , ]\nline [1]", "no categories"],
    ["xychart horizontal\nline [1]", "first line not exact"],
  ])("gives none for %s (%s)", (src) => {
    expect(convertMermaidChart(src)).toBeNull();
  });
});

describe("number format and nice ceilings", () => {
  it.each([
    [12345.678, "12 346"],
    [3.14159, "3.14"],
    [2.5, "2.5"],
    [1000, "1 000"],
    [-1234567, "-1 234 567"],
    [999.999, "1000"],
    [-0.001, "0"],
    [0.5, "0.5"],
  ])("formats %s as %s", (v, out) => {
    expect(formatNumber(v)).toBe(out);
  });

  it.each([
    [0, 1],
    [-3, 1],
    [0.9, 1],
    [0.3, 0.3],
    [12, 12],
    [13, 15],
    [7, 8],
    [101, 120],
    [1, 1],
    [9.5, 10],
    [26000, 30000],
  ])("ceiling of %s is %s", (v, out) => {
    expect(niceCeiling(v)).toBe(out);
  });

  it.each([
    [[-5, 12], { min: -5, max: 12 }],
    [[0.7, 0.9], { min: 0, max: 1 }],
    [[-3, -1], { min: -3, max: 1 }],
  ])("value range of %j", (values, range) => {
    expect(valueRange(values)).toEqual(range);
  });
});
