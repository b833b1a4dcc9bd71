// The network check dialog.
export { DiagnosticsDialog } from './components/diagnostics-dialog';
