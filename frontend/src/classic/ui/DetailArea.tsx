// The main area of the classic page: the selected model's detail tabs, or
// the note that it is archived.
import type { Model } from '../model/model';
import type { Session } from '../model/session';
import { DetailTabs } from './DetailTabs';
import type { RepKind } from './RepPanes';
import { useEmitter } from './useEmitter';

export function DetailArea({
  session,
  model,
  representation,
  tab,
  setTab,
}: {
  session: Session;
  model: Model;
  representation: RepKind;
  tab: number;
  setTab: (tab: number) => void;
}) {
  useEmitter(model.updated);
  if (model.archived) {
    return (
      <div className="tabStatus">
        <div className="tabStatusInner">This model is archived.</div>
      </div>
    );
  }
  return (
    <DetailTabs
      session={session}
      model={model}
      representation={representation}
      tab={tab}
      setTab={setTab}
    />
  );
}
