// Page frame: title bar, sidebar, status bar, toast, floating support button, heartbeat.
export { TitleBar } from './components/title-bar';
export { Sidebar } from './components/sidebar';
export { StatusBar } from './components/status-bar';
export { ToastView } from './components/toast-view';
export { FloatingSupportButton } from './components/floating-support-button';
export { useHeartbeat } from './hooks/use-heartbeat';
