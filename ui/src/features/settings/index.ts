// Settings screen with the simulated local gateway.
export { SettingsScreen } from './components/settings-screen';
