import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { CreateProjectDialog } from "./CreateDialogs";
import { TextDialog } from "./Dialog";

afterEach(cleanup);

describe("create project dialog", () => {
  it("lets the slug follow the name until it is edited, and needs a name, a 3+ slug and a channel", async () => {
    const onCreate = vi.fn(async () => undefined);
    render(<CreateProjectDialog channels={["core", "docs"]} onCreate={onCreate} onClose={() => undefined} />);
    const name = screen.getByLabelText("Name");
    const slug = screen.getByLabelText("Slug");
    const create = screen.getByRole("button", { name: "Create project" });
    fireEvent.change(name, { target: { value: "Customer Portal!" } });
    expect(slug).toHaveProperty("value", "customer-portal");
    expect(create).toHaveProperty("disabled", true);
    fireEvent.click(screen.getByRole("button", { name: "#docs" }));
    expect(create).toHaveProperty("disabled", false);
    fireEvent.change(slug, { target: { value: "cp" } });
    expect(create).toHaveProperty("disabled", true);
    fireEvent.change(slug, { target: { value: "cportal" } });
    fireEvent.change(name, { target: { value: "Customer Portal 2" } });
    expect(slug).toHaveProperty("value", "cportal");
    fireEvent.change(screen.getByRole("textbox", { name: "Channel" }), { target: { value: "  #New Desk " } });
    fireEvent.click(create);
    await waitFor(() => expect(onCreate).toHaveBeenCalledWith("cportal", "Customer Portal 2", "new-desk"));
  });

  it("keeps the inputs and shows the failure inline", async () => {
    const onCreate = vi.fn(async () => {
      throw new Error("The slug customer-portal is already taken in customer-portal.");
    });
    render(<CreateProjectDialog channels={[]} initialChannel="core" onCreate={onCreate} onClose={() => undefined} />);
    expect(screen.getByRole("textbox", { name: "Channel" })).toHaveProperty("placeholder", "e.g. trading");
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "Customer Portal" } });
    fireEvent.click(screen.getByRole("button", { name: "Create project" }));
    expect(await screen.findByRole("alert")).toHaveProperty("textContent", "The slug customer-portal is already taken in customer-portal.");
    expect(screen.getByLabelText("Name")).toHaveProperty("value", "Customer Portal");
    expect(screen.getByRole("button", { name: "Create project" })).toHaveProperty("disabled", false);
  });
});

describe("one-field dialog", () => {
  it("saves only a changed trimmed text and falls back to a fixed message", async () => {
    const onSave = vi.fn(async () => {
      throw new Error("");
    });
    render(<TextDialog title="Rename project" label="Project name" initial="Docs" action="Save" changedOnly onSave={onSave} onClose={() => undefined} />);
    const field = screen.getByLabelText("Project name");
    const save = screen.getByRole("button", { name: "Save" });
    fireEvent.change(field, { target: { value: " Docs " } });
    expect(save).toHaveProperty("disabled", true);
    fireEvent.change(field, { target: { value: " Docs site " } });
    fireEvent.click(save);
    expect(await screen.findByRole("alert")).toHaveProperty("textContent", "Could not save");
    expect(onSave).toHaveBeenCalledWith("Docs site");
  });
});
