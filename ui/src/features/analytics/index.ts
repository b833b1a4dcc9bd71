// Usage analytics with the 24-hour curve and the request log.
export { AnalyticsScreen } from './components/analytics-screen';
