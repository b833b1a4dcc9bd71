// The CNY rate of the checkout page's unavailable payment methods, from the wallet's cached
// exchange rates (the preset rate until the service answers, and when it cannot).
import { useEffect, useState } from 'react';
import { getExchangeRates, PRESET_RATES, rateOf } from '@/api/exchange-rates';

export function useCnyRate(): number {
  const [rate, setRate] = useState(() => rateOf(PRESET_RATES, 'CNY'));
  useEffect(() => {
    let live = true;
    void getExchangeRates().then((rates) => live && setRate(rateOf(rates, 'CNY')));
    return () => {
      live = false;
    };
  }, []);
  return rate;
}
