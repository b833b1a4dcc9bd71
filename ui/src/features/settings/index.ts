// Settings screen with the local relay.
export { SettingsScreen } from './components/settings-screen';
export { useGatewayRestore } from './hooks/use-gateway-restore';
