// The core-only page: a title bar wired to the window commands, client detection and a
// free-form command caller, all through the shell's bridge global.
const bridge = window.__ZARVO_BRIDGE__;
const $ = (id) => document.getElementById(id);

const KNOWN_COMMANDS = [
  "detect_installed_clients", "detect_running_client_process", "pick_client_executable",
  "launch_client_app", "kill_client_process", "open_external_url", "inject_client_configuration",
  "inject_image_skill", "restore_image_skill", "check_image_skill_status", "load_codex_quick_config",
  "save_codex_quick_config", "repair_codex_session_visibility", "run_installer_file",
  "save_and_run_installer", "append_installer_chunk", "finish_installer_download",
  "cancel_installer_download", "download_and_run_installer", "open_downloads_folder",
  "minimize_window", "toggle_maximize_window", "close_window", "start_drag_window", "exit_app",
];

function invoke(command, args = {}) {
  if (!bridge) return Promise.reject("不在桌面程序中运行");
  return bridge.invoke(command, args);
}

function show(text, kind) {
  const output = $("output");
  output.textContent = text;
  output.className = "output " + kind;
}

function renderClients(list) {
  const body = $("clients").querySelector("tbody");
  body.replaceChildren(...list.map((client) => {
    const row = document.createElement("tr");
    for (const value of [client.name, client.installed ? "是" : "否", client.running ? "是" : "否",
                         client.version ?? "", client.install_path ?? ""]) {
      const cell = document.createElement("td");
      cell.textContent = value;
      row.append(cell);
    }
    return row;
  }));
  $("clients").hidden = false;
}

function setUp() {
  const state = $("bridge-state");
  state.textContent = bridge ? "原生命令桥已连接" : "未检测到原生命令桥（请在桌面程序中打开）";
  state.className = "bridge-state " + (bridge ? "ok" : "missing");
  $("commands").append(...KNOWN_COMMANDS.map((name) => Object.assign(document.createElement("option"), { value: name })));

  $("minimize").addEventListener("click", () => invoke("minimize_window").catch(console.warn));
  $("maximize").addEventListener("click", () => invoke("toggle_maximize_window").catch(console.warn));
  $("close").addEventListener("click", () => invoke("close_window").catch(console.warn));
  $("exit").addEventListener("click", () => invoke("exit_app").catch(console.warn));
  $("titlebar").addEventListener("mousedown", (event) => {
    if (event.button === 0 && !event.target.closest("button")) invoke("start_drag_window").catch(console.warn);
  });
  $("titlebar").addEventListener("dblclick", (event) => {
    if (!event.target.closest("button")) invoke("toggle_maximize_window").catch(console.warn);
  });

  $("detect").addEventListener("click", async () => {
    try {
      renderClients(await invoke("detect_installed_clients", {}));
    } catch (message) {
      show(String(message), "error");
    }
  });

  $("invoke-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    let args;
    try {
      args = JSON.parse($("args").value || "{}");
    } catch (error) {
      show("参数不是有效的 JSON: " + error.message, "error");
      return;
    }
    try {
      const reply = await invoke($("command").value.trim(), args);
      show(JSON.stringify(reply, null, 2), "ok");
    } catch (message) {
      show(String(message), "error");
    }
  });
}

setUp();
